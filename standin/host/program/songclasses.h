#pragma once

#include "hostmethods.h"
#include "model/song.h"

#include <memory>

// The host's document classes around its model: the song (CLgSong), its document
// (CLgSongDocument) with the document manager of its views (CLgDocManager), the window controller
// object views answer to `fenster` (CLgFenster), the track header and channel strip configuration
// controllers and the mixer model adapter.
namespace standin {

using SongRef = std::shared_ptr<hostmodel::Song>;

// A document object for the song; the song's identifier is given here and unique per process.
Obj makeSongDocument(const SongRef &song, std::int64_t songID);
SongRef songOf(rt::Id songDocumentOrSong);
// The window controller object of a document's window.
Obj makeFenster(rt::Id songDocument);

std::span<const rt::MethodDefinition> songMethods();
std::span<const rt::IvarDefinition> songIvars();
std::span<const rt::MethodDefinition> songDocumentMethods();
std::span<const rt::IvarDefinition> songDocumentIvars();
std::span<const rt::MethodDefinition> docManagerMethods();
std::span<const rt::IvarDefinition> docManagerIvars();
std::span<const rt::MethodDefinition> fensterMethods();
std::span<const rt::IvarDefinition> fensterIvars();
std::span<const rt::MethodDefinition> trackHeaderConfigClassMethods();
std::span<const rt::MethodDefinition> channelStripConfigClassMethods();
std::span<const rt::MethodDefinition> mixerModelAdapterMethods();
std::span<const rt::IvarDefinition> mixerModelAdapterIvars();

} // namespace standin
