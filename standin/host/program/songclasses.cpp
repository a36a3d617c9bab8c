/*
 * Wraps a shared song model in the runtime objects that host code sends messages to.
 * makeSongDocument builds the song, its document and the document's manager and links them, and
 * songOf goes the other way, from a song or document object back to the model. The getters, the
 * two configuration dictionaries and the mixer model adapter read their values from that model.
 * State lives in instance variables reached through the slots, apart from a process-wide registry
 * that lets an adapter find a song by its number; a document has to be made before its number can
 * be looked up.
 */
#include "songclasses.h"

#include <map>
#include <mutex>

namespace standin {

namespace {

// Songs by identifier, for adapters made from an identifier alone.
std::map<std::int64_t, std::weak_ptr<hostmodel::Song>> &songRegistry()
{
    // Allocated on first use and not freed, so the map stays usable while other static objects are
    // destroyed at exit. Its entries are weak and do not keep a song alive.
    static auto *songs = new std::map<std::int64_t, std::weak_ptr<hostmodel::Song>>;
    return *songs;
}

// Each slot names a class and one of its instance variables. The name and type have to agree with
// the ivar tables further down, so change both together.
const Slot<SongRef> g_songModel("CLgSong", "_model");
const Slot<std::int64_t> g_songID("CLgSong", "_songID");
const Slot<Obj> g_documentSong("CLgSongDocument", "_song");
const Slot<Obj> g_documentManager("CLgSongDocument", "_docManager");
// Weak because the document already holds its manager strongly through _docManager; a strong
// reference back would be a cycle that keeps both alive.
const Slot<rt::Weak<rt::Object>> g_managerDocument("CLgDocManager", "_document");
const Slot<Obj> g_managerViews("CLgDocManager", "_visibleViews");
const Slot<Obj> g_fensterDocument("CLgFenster", "_document");
const Slot<rt::Weak<rt::Object>> g_fensterWindow("CLgFenster", "_window");
const Slot<SongRef> g_adapterSong("MAMixerModelAdapter", "_model");

Obj flagArray(const std::vector<bool> &flags)
{
    std::vector<Obj> items;
    for (bool f : flags)
        items.push_back(hk::number(f));
    return hk::array(items);
}

// CLgSong
std::int64_t songSongID(rt::Id self, rt::Sel)
{
    return g_songID(self);
}
Obj songName(rt::Id self, rt::Sel)
{
    return hk::str(g_songModel(self)->name);
}
std::int64_t songNumberOfTracks(rt::Id self, rt::Sel)
{
    return std::int64_t(g_songModel(self)->tracks.size());
}

// CLgSongDocument
rt::Id documentSong(rt::Id self, rt::Sel)
{
    return g_documentSong(self);
}
std::int64_t documentSongID(rt::Id self, rt::Sel)
{
    return rt::send<std::int64_t>(g_documentSong(self), "songID"_sel);
}
rt::Id documentManager(rt::Id self, rt::Sel)
{
    return g_documentManager(self);
}
Obj documentDisplayName(rt::Id self, rt::Sel)
{
    return rt::send<Obj>(g_documentSong(self), "name"_sel);
}
Obj documentFileName(rt::Id self, rt::Sel)
{
    const SongRef song = songOf(self);
    // A song without a file path answers no object rather than an empty string.
    return song && !song->filePath.isEmpty() ? hk::str(song->filePath) : Obj();
}

// CLgDocManager
Obj managerDocument(rt::Id self, rt::Sel)
{
    return g_managerDocument(self).lock();
}
rt::Id managerSongDocument(rt::Id self, rt::Sel)
{
    return g_managerDocument(self).lock().get();
}
Obj managerViews(rt::Id self, rt::Sel)
{
    // Before any views are set the answer is an empty array, so callers can go through it without
    // a check.
    return g_managerViews(self) ? g_managerViews(self) : hk::array();
}
void managerSetViews(rt::Id self, rt::Sel, rt::Id views)
{
    g_managerViews(self) = Obj(views);
}

// CLgFenster
rt::Id fensterDocument(rt::Id self, rt::Sel)
{
    return g_fensterDocument(self);
}
rt::Id fensterSong(rt::Id self, rt::Sel)
{
    return rt::send<Obj>(g_fensterDocument(self), "song"_sel).get();
}
Obj fensterWindow(rt::Id self, rt::Sel)
{
    return g_fensterWindow(self).lock();
}
void fensterSetWindow(rt::Id self, rt::Sel, rt::Id window)
{
    g_fensterWindow(self) = rt::Weak<rt::Object>(window);
}

// The header configuration the arrange window of that fenster shows.
rt::Value trackHeaderConfig(rt::Class *, rt::Sel, rt::Id fenster)
{
    // The song is found through the window controller's document. Without one the caller gets an
    // empty value instead of a dictionary.
    const SongRef song = songOf(rt::send<Obj>(fenster, "songDocument"_sel));
    if (!song)
        return {};
    return hk::dictionary({{hk::str("trackelemShow"), flagArray(song->headerConfig.elementsShown)},
                           {hk::str("isshowtrnums"), hk::number(song->headerConfig.showTrackNumbers)}});
}

// Answers the same selector as the track header's controller, but with the flags of the channel
// strip elements under a key of its own.
rt::Value channelStripConfig(rt::Class *, rt::Sel, rt::Id fenster)
{
    const SongRef song = songOf(rt::send<Obj>(fenster, "songDocument"_sel));
    if (!song)
        return {};
    return hk::dictionary({{hk::str("isMixThing"), flagArray(song->channelStripElementsShown)}});
}

// MAMixerModelAdapter
rt::Id adapterInitWithSongID(rt::Id self, rt::Sel, std::int64_t songID)
{
    // An identifier that is not registered, or whose song is gone by now, leaves the adapter
    // without a song. The initializer still returns the object, and its bar count is then 0.
    const auto found = songRegistry().find(songID);
    if (found != songRegistry().end())
        g_adapterSong(self) = found->second.lock();
    return self;
}
rt::Id adapterInitWithSong(rt::Id self, rt::Sel, rt::Id song)
{
    g_adapterSong(self) = songOf(song);
    return self;
}
std::int64_t adapterControlSurfaceBars(rt::Id self, rt::Sel)
{
    const SongRef &song = g_adapterSong(self);
    return song ? song->controlSurfaceBars : 0;
}

} // namespace

Obj makeSongDocument(const SongRef &song, std::int64_t songID)
{
    // A number used again replaces the earlier entry, after which adapters made from it find the
    // newer song.
    songRegistry()[songID] = song;
    Obj songObject = newObject("CLgSong");
    g_songModel(songObject) = song;
    g_songID(songObject) = songID;
    Obj document = newObject("CLgSongDocument");
    g_documentSong(document) = songObject;
    Obj manager = newObject("CLgDocManager");
    // The links are strong downwards, from document to song and manager, and weak from the manager
    // back up, so releasing the document lets go of the whole group.
    g_managerDocument(manager) = rt::Weak<rt::Object>(document.get());
    g_documentManager(document) = manager;
    return document;
}

SongRef songOf(rt::Id object)
{
    // A song object answers with its model directly. A document has no such slot, so its song
    // object is taken and the function calls itself once more with that. An object with neither
    // slot gives an empty reference.
    if (const SongRef *s = g_songModel.find(object))
        return *s;
    if (const Obj *song = g_documentSong.find(object))
        return songOf(song->get());
    return {};
}

Obj makeFenster(rt::Id songDocument)
{
    Obj fenster = newObject("CLgFenster");
    // The window controller keeps its document alive, while its window is held weakly and set
    // later through setWindow:.
    g_fensterDocument(fenster) = Obj(songDocument);
    return fenster;
}

STANDIN_METHODS(songMethods, rt::def<&songSongID>("songID"), rt::def<&songName>("name"),
                rt::def<&songNumberOfTracks>("numberOfTracks"))
std::span<const rt::IvarDefinition> songIvars()
{
    static const rt::IvarDefinition table[] = {{"_model", &rt::ivarType<SongRef>()},
                                               {"_songID", &rt::ivarType<std::int64_t>()}};
    return table;
}
STANDIN_METHODS(songDocumentMethods, rt::def<&documentSong>("song"), rt::def<&documentSongID>("songID"),
                rt::def<&documentManager>("unilibDocManager"), rt::def<&documentDisplayName>("displayName"),
                rt::def<&documentFileName>("fileName"))
std::span<const rt::IvarDefinition> songDocumentIvars()
{
    static const rt::IvarDefinition table[] = {{"_song", &rt::ivarType<Obj>()},
                                               {"_docManager", &rt::ivarType<Obj>()}};
    return table;
}
STANDIN_METHODS(docManagerMethods, rt::def<&managerDocument>("document"),
                rt::def<&managerSongDocument>("songDocument"), rt::def<&managerViews>("visibleUnilibViews"),
                rt::def<&managerSetViews>("setVisibleUnilibViews:"))
std::span<const rt::IvarDefinition> docManagerIvars()
{
    static const rt::IvarDefinition table[] = {{"_document", &rt::ivarType<rt::Weak<rt::Object>>()},
                                               {"_visibleViews", &rt::ivarType<Obj>()}};
    return table;
}
STANDIN_METHODS(fensterMethods, rt::def<&fensterDocument>("songDocument"), rt::def<&fensterSong>("song"),
                rt::def<&fensterWindow>("window"), rt::def<&fensterSetWindow>("setWindow:"))
std::span<const rt::IvarDefinition> fensterIvars()
{
    static const rt::IvarDefinition table[] = {{"_document", &rt::ivarType<Obj>()},
                                               {"_window", &rt::ivarType<rt::Weak<rt::Object>>()}};
    return table;
}
STANDIN_METHODS(trackHeaderConfigClassMethods, rt::def<&trackHeaderConfig>("createSaveConfigDict:"))
STANDIN_METHODS(channelStripConfigClassMethods, rt::def<&channelStripConfig>("createSaveConfigDict:"))
STANDIN_METHODS(mixerModelAdapterMethods, rt::def<&adapterInitWithSongID>("initWithSongID:"),
                rt::def<&adapterInitWithSong>("initWithSong:"),
                rt::def<&adapterControlSurfaceBars>("numberOfControlSurfaceBars"))
std::span<const rt::IvarDefinition> mixerModelAdapterIvars()
{
    static const rt::IvarDefinition table[] = {{"_model", &rt::ivarType<SongRef>()}};
    return table;
}

} // namespace standin
