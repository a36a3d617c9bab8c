/*
 * Pairs keys with the older keys under which earlier files hold the same values, as constant
 * arrays of string literals with no lookup code of their own. The four row types differ in what
 * decides whether a row applies: the format range stated above a whole table, a threshold in the
 * row, the value found in the file, or the host's version code. A test picks tables by the file's
 * format, matches the first string and reads the file at the last one, or at one of the two host
 * columns. Tables also link up, since an older key in one table can be the leaf of another with a
 * lower threshold.
 */
#pragma once

// The format migration's rename tables, written out as the documented format history gives them
// (each list in a row expanded to one rule per item), so the tests never read the code's own tables.

namespace migrationrenames {

// A row carries no version, so the array it sits in decides when it applies: the same shape serves
// format 1.0, below 4.3, below 5.03 and below 5.04. In kBelow5_04ColourSources the second key is
// not a plain rename: only the colour comes from it and the leaf keeps its own alpha, so a leaf at
// alpha 0.5 whose source is opaque red ends up red at 0.5. The arrays have no end marker, so loops
// must take their length from the array type. The strings are literals with static storage, so
// nothing has to be freed.
struct Rename
{
    // Compare this by content, not by pointer, because equal literals need not share an address.
    // The match has to be exact: "Global  button" has two spaces, and both "Main Arrange" and
    // "Main/Arrange" occur in leaves, so tidying spaces or slashes would miss rows. Long keys are
    // split into adjacent literals that the compiler joins with nothing between them, so a space
    // at the end of a piece belongs to the key. Dropping the comma after the leaf would still
    // compile, but would join both keys into this field and leave fileKey null.
    const char *leaf;    // the leaf's current key
    // Several leaves may share this key, so a map from older key to leaf would lose rows. In
    // kBelow5_03, nine leaves read "global blue buttons off: transparent white", and in
    // kBelow5_04ColourSources thirteen read the rulerClockDisplayProgressColor key. The key may
    // also be an ancestor of the leaf: in format 1.0 "AssetSets:Global:global popovers:Inner" is
    // held under "AssetSets:Global:global popovers", so a value can sit on a path that is only a
    // parent in the leaf's spelling.
    const char *fileKey; // the key an older file holds its value under
};

// Used where a threshold covers too few rows for a table of its own. The rows of kSingleRenames
// run in ascending order of threshold, and one file can meet many of them: a 4.15 file is past the
// 4.14 rows but still below 4.16, 4.17, 4.2 and everything after. A search for a leaf therefore
// has to test the threshold of the row it matches and cannot stop at the first version that fits.
struct TimedRename
{
    // The bound is exclusive: a file of format 4.2 does not take the 4.2 rows, while a 4.17 file
    // does. Versions are ordered as decimal numbers, not as major and minor parts, so 4.2 means
    // 4.20 and lies between 4.17 and 4.22, and 5.09 comes before 5.1. Keep the file's version as a
    // double too. Most of these decimals have no exact binary form, and 4.2 stored as a float is
    // about 4.1999998, which would compare as below 4.2 and wrongly select those rows.
    double below;
    // This can be a key that a later rename has itself replaced. The 4.11 rows name "Transport
    // (aka \"Control Bar\"):Buttons:On/Off icons:On Icon", which is the older key of a kBelow4_3
    // row. For a 4.06 file, "Transport:Buttons:On Off icons:On Icon" leads through kBelow4_3 to
    // that spelling, and the 4.11 row then leads to "Buttons:Inner Icons" under the same older
    // Transport path. Changing the spelling here to the newer one would break the link between the
    // two tables.
    const char *leaf;
    // Some of these keys need a further step and some do not. The 4.17 rows already use "Audio FX
    // & Software Instruments", the spelling for files below 4.3, and a file below 4.17 is below
    // 4.3 as well. The 5.1 rows use "Peak Level Display db:background:normal range", which a file
    // below 4.3 holds under the "(db)" path given in kBelow4_3. Reading a key must not use it up:
    // five of the 4.14 rows share "Colors.MAKit.controlTextColor", and a "Selected" leaf often
    // borrows the key of its unselected counterpart.
    const char *fileKey;
};

// Here the format alone is not enough: the file must be below 4.06 and must also hold the trigger
// under the leaf's own key. With any other value there, the row does not move the lookup. For
// example, a 4.05 file whose "Colors.Divider.Line3" is "AssetRef:Colors.TrackHeader.GradientTop"
// is read at "Colors.TrackHeader.GradientTop", while the same file with a different value for that
// leaf is not redirected by this row.
struct ValueRename
{
    // This key is used twice: first to fetch the file's value for the comparison with the trigger,
    // and then as the leaf whose result is being decided. The two SmartControlsInspector leaves
    // differ only in their index and go to different ends of the gradient: [1] pairs with
    // GradientTop and [0] with GradientBottom. The index is part of the key text, so matching on a
    // shortened path would mix them up.
    const char *leaf;
    // In each row this is "AssetRef:" followed by exactly the text of fileKey, so a change to one
    // has to be made to the other. The comparison is against a value in the file, not against a
    // key, so the prefix stays on here and is absent from fileKey. A reference to another gradient
    // does not count: GradientBottom under "Colors.StepEditor.Header" does not match that row,
    // whose trigger names GradientTop.
    const char *trigger; // the file's value for the leaf's key that moves the lookup
    // The key to read once the trigger has matched, written without the "AssetRef:" prefix because
    // it is looked up directly in the file. Six of the eight rows lead to
    // "Colors.TrackHeader.GradientTop", so the same entry can supply several leaves.
    const char *fileKey;
};

// Two independent conditions meet here: the file's format must be below 5.05, and the host's
// version code then chooses one of the two older keys. The same file can therefore give different
// results on different hosts. With a 5.04 file, "AudioPlugin.InputInstButtonTitleColor" is read
// from Mixer_CSInsertButtonTitle at code 26 and from Mixer_CSMIDIButtonTitle at code 27. A test
// that fixes only the format covers half of each row.
struct HostRename
{
    // All of these leaves concern the instrument insert button, either its Off, On and Symbols
    // elements or its title colours. None of them is a leaf in another table here, so this table
    // alone describes where they come from in older files.
    const char *leaf;
    // Read for codes up to 26. The three element rows give "Audio FX:audio Insert Button" keys,
    // which are leaves of kBelow4_3. A 4.2 file on such a host therefore has the value under
    // "Audio FX & Software Instruments", one table further back, while a 4.5 file holds it under
    // the key written here.
    const char *belowCode27;
    // Read for code 27 itself and above, so 27 is the boundary value to test along with 26. These
    // keys are not leaves in any other table here, so unlike the audio insert keys they lead no
    // further. They cannot be built from the other column by swapping words either: the title
    // highlight row pairs "Colors.Mixer.ChannelStrip_Insert_Audio_Title_Selected" with
    // "AttributedStringStyles.Mixer_CSMIDIButtonTitleSelected.NSColor", so both columns have to be
    // written out.
    const char *fromCode27;
};

// Files of format 1.0: the leaf's key, then the key such a file holds its value under.
const Rename kFormat1_0[] = {
    {"AssetSets:Windows:Mixer:channel strip Components:Peak Level Display (db):peak level display "
     "background:Peaking range background",
     "AssetSets:Windows:Mixer:channel strip Components:Peak Level Display (db):peak level display "
     "background:normal range background"},
    {"AssetSets:Global:global popovers:Inner", "AssetSets:Global:global popovers"},
    {"AssetSets:Global:Global  button:Global blue buttons:global blue buttons on",
     "AssetSets:Global:Global  button:Global grey/blue buttons:Global grey/blue buttons opaque:Global "
     "grey/blue buttons opaque ON"},
    {"AssetSets:Global:Global  button:Global blue buttons:global blue buttons off",
     "AssetSets:Global:Global  button:Global grey/blue buttons:Global grey/blue buttons opaque:Global "
     "grey/blue buttons opaque OFF"},
};
// Files below format 4.3.
const Rename kBelow4_3[] = {
    {"AssetSets:Windows:Mixer:channel strip Components:Audio FX:audio Insert Button:audio Insert Button "
     "Elements:Symbols",
     "AssetSets:Windows:Mixer:channel strip Components:Audio FX & Software Instruments:audio Insert "
     "Button:audio Insert Button Elements:Symbols"},
    {"AssetSets:Windows:Mixer:channel strip Components:Audio FX:audio Insert Button:audio Insert Button "
     "Elements:On",
     "AssetSets:Windows:Mixer:channel strip Components:Audio FX & Software Instruments:audio Insert "
     "Button:audio Insert Button Elements:On"},
    {"AssetSets:Windows:Mixer:channel strip Components:Audio FX:audio Insert Button:audio Insert Button "
     "Elements:Off",
     "AssetSets:Windows:Mixer:channel strip Components:Audio FX & Software Instruments:audio Insert "
     "Button:audio Insert Button Elements:Off"},
    {"AssetSets:Windows:Mixer:channel strip Components:Audio FX:Drag Drop effect",
     "AssetSets:Windows:Mixer:channel strip Components:Audio FX & Software Instruments:Drag & Drop effect "
     "(mouse hovering)"},
    {"AssetSets:Windows:Mixer:channel strip Components:Audio FX:Menus:background",
     "AssetSets:Windows:Mixer:channel strip Components:Audio FX & Software Instruments:Menus:background"},
    {"AssetSets:Windows:Mixer:channel strip Components:Audio FX:Menus:selected focus",
     "AssetSets:Windows:Mixer:channel strip Components:Audio FX & Software Instruments:Menus:selected focus"},
    {"AssetSets:Windows:Mixer:channel strip Components:Audio FX:Menus:Arrows",
     "AssetSets:Windows:Mixer:channel strip Components:Audio FX & Software Instruments:Menus:Arrows"},
    {"AssetSets:Windows:Mixer:channel strip Components:Fader:Fader knob:Volume Meter Background",
     "AssetSets:Windows:Mixer:channel strip Components:Fader:Fader knob & background:Volume Meter "
     "Background"},
    {"AssetSets:Windows:Mixer:channel strip Components:Fader:Fader knob:Knob Shadow",
     "AssetSets:Windows:Mixer:channel strip Components:Fader:Fader knob & background:Knob Shadow"},
    {"AssetSets:Windows:Mixer:channel strip Components:Fader:Fader knob:Knob Indicator",
     "AssetSets:Windows:Mixer:channel strip Components:Fader:Fader knob & background:Knob Indicator"},
    {"AssetSets:Windows:Mixer:channel strip Components:Fader:Fader knob:Fader color",
     "AssetSets:Windows:Mixer:channel strip Components:Fader:Fader knob & background:Fader color"},
    {"AssetSets:Windows:Mixer:channel strip Components:Fader:Selected Fader knob:Volume Meter Background",
     "AssetSets:Windows:Mixer:channel strip Components:Fader:Selected Fader knob & background:Volume Meter "
     "Background"},
    {"AssetSets:Windows:Mixer:channel strip Components:Fader:Selected Fader knob:Knob Indicator",
     "AssetSets:Windows:Mixer:channel strip Components:Fader:Selected Fader knob & background:Knob "
     "Indicator"},
    {"AssetSets:Windows:Mixer:channel strip Components:Fader:Selected Fader knob:Fader color",
     "AssetSets:Windows:Mixer:channel strip Components:Fader:Selected Fader knob & background:Fader color"},
    {"AssetSets:V3:ON Off transparent", "AssetSets:V3:ON + Off transparent"},
    {"AssetSets:Windows:Main Arrange:Global Tracks:Buttons:plus:On",
     "AssetSets:Windows:Main/Arrange:Global Tracks:Buttons:+:On"},
    {"AssetSets:Windows:Main Arrange:Global Tracks:Buttons:plus:Off",
     "AssetSets:Windows:Main/Arrange:Global Tracks:Buttons:+:Off"},
    {"AssetSets:Windows:Main Arrange:Global Tracks:Buttons:plus:icon",
     "AssetSets:Windows:Main/Arrange:Global Tracks:Buttons:+:+ icon"},
    {"AssetSets:Windows:Transport:Background",
     "AssetSets:Windows:Transport (aka \"Control Bar\"):Background"},
    {"AssetSets:Windows:Transport:Buttons:Inner Icons",
     "AssetSets:Windows:Transport (aka \"Control Bar\"):Buttons:Inner Icons"},
    {"AssetSets:Windows:Transport:Buttons:On",
     "AssetSets:Windows:Transport (aka \"Control Bar\"):Buttons:On"},
    {"AssetSets:Windows:Transport:Buttons:Off",
     "AssetSets:Windows:Transport (aka \"Control Bar\"):Buttons:Off"},
    {"AssetSets:Windows:Transport:Buttons:Blue",
     "AssetSets:Windows:Transport (aka \"Control Bar\"):Buttons:Blue"},
    {"AssetSets:Windows:Transport:Buttons:Cyan",
     "AssetSets:Windows:Transport (aka \"Control Bar\"):Buttons:Cyan"},
    {"AssetSets:Windows:Transport:Buttons:Dark Blue",
     "AssetSets:Windows:Transport (aka \"Control Bar\"):Buttons:Dark Blue"},
    {"AssetSets:Windows:Transport:Buttons:green",
     "AssetSets:Windows:Transport (aka \"Control Bar\"):Buttons:green"},
    {"AssetSets:Windows:Transport:Buttons:orange",
     "AssetSets:Windows:Transport (aka \"Control Bar\"):Buttons:orange"},
    {"AssetSets:Windows:Transport:Buttons:purple",
     "AssetSets:Windows:Transport (aka \"Control Bar\"):Buttons:purple"},
    {"AssetSets:Windows:Transport:Buttons:red",
     "AssetSets:Windows:Transport (aka \"Control Bar\"):Buttons:red"},
    {"AssetSets:Windows:Transport:Buttons:yellow",
     "AssetSets:Windows:Transport (aka \"Control Bar\"):Buttons:yellow"},
    {"AssetSets:Windows:Transport:transport master volume Fader:master volume knob",
     "AssetSets:Windows:Transport (aka \"Control Bar\"):transport master volume Fader:master volume knob"},
    {"AssetSets:Windows:Transport:transport master volume Fader:master volume meter background",
     "AssetSets:Windows:Transport (aka \"Control Bar\"):transport master volume Fader:master volume meter "
     "background"},
    {"AssetSets:Windows:Transport:TransportDisplay:transport background:transport background normal state",
     "AssetSets:Windows:Transport (aka \"Control Bar\"):TransportDisplay:transport background:transport "
     "background normal state"},
    {"AssetSets:Windows:Transport:TransportDisplay:transport background:transport record state",
     "AssetSets:Windows:Transport (aka \"Control Bar\"):TransportDisplay:transport background:transport "
     "record state"},
    {"AssetSets:Windows:Transport:TransportDisplay:transport background:transport solo state",
     "AssetSets:Windows:Transport (aka \"Control Bar\"):TransportDisplay:transport background:transport solo "
     "state"},
    {"AssetSets:Windows:Transport:TransportDisplay:Progress Bar",
     "AssetSets:Windows:Transport (aka \"Control Bar\"):TransportDisplay:Progress Bar"},
    {"AssetSets:Windows:Transport:Buttons:On Off icons:On Icon",
     "AssetSets:Windows:Transport (aka \"Control Bar\"):Buttons:On/Off icons:On Icon"},
    {"AssetSets:Windows:Transport:Buttons:On Off icons:Off Icon",
     "AssetSets:Windows:Transport (aka \"Control Bar\"):Buttons:On/Off icons:Off Icon"},
    {"AssetSets:Windows:Mixer:channel strip Components:Fader:Level Indicators Vu meter:background",
     "AssetSets:Windows:Mixer:channel strip Components:Fader:Level Indicators - Vu meter:vu meter "
     "background"},
    {"AssetSets:Global:Menus:progress bar color fill in progress",
     "AssetSets:Global:Menus:progress bar color fill (in progress)"},
    {"AssetSets:V3:Sends On Fader Power Button mixer top bar",
     "AssetSets:V3:Sends On Fader Power Button (mixer top bar)"},
    {"AssetSets:Windows:Mixer:channel strip Components:Peak Level Display db:background:normal range",
     "AssetSets:Windows:Mixer:channel strip Components:Peak Level Display (db):peak level display "
     "background:normal range background"},
    {"AssetSets:Windows:Mixer:channel strip Components:Peak Level Display db:background:Warning range",
     "AssetSets:Windows:Mixer:channel strip Components:Peak Level Display (db):peak level display "
     "background:Warning range background"},
    {"AssetSets:Windows:Mixer:channel strip Components:Peak Level Display db:background:Peaking range",
     "AssetSets:Windows:Mixer:channel strip Components:Peak Level Display (db):peak level display "
     "background:Peaking range background"},
    {"AudioPlugin.useTrackColorAsArrangeStripBackground", "AudioPlugin.useTrackColorAsStripBackground"},
};
// Files below format 5.03: several keys share one older key.
const Rename kBelow5_03[] = {
    {"AudioPlugin.MuteBlinkOnGlyphSymbolColor",
     "AssetSets:Windows:Main/Arrange:Tracks:Track state:Mute state:Symbols mute state:Mute On State"},
    {"AudioPlugin.MuteBlinkOffGlyphSymbolColor", "AssetSets:Windows:Main/Arrange:Tracks:Track state:Mute "
                                                 "state:Symbols mute state:Mute On State blink off"},
    {"AudioPlugin.SoloBlinkOnGlyphSymbolColor", "AssetSets:Windows:Main/Arrange:Tracks:Track state:Solo "
                                                "State:Symbols solo state:Solo On State blink on"},
    {"AudioPlugin.SoloBlinkOffGlyphSymbolColor", "AssetSets:Windows:Main/Arrange:Tracks:Track state:Solo "
                                                 "State:Symbols solo state:Solo On State blink off"},
    {"AudioPlugin.RecordBlinkOnGlyphSymbolColor",
     "AssetSets:Windows:Main/Arrange:Tracks:Track state:Recording state:Symbols recording state:Recording On "
     "State blink off"},
    {"AudioPlugin.RecordBlinkOffGlyphSymbolColor",
     "AssetSets:Windows:Main/Arrange:Tracks:Track state:Recording state:Symbols recording state:Recording On "
     "State blink on"},
    {"AudioPlugin.InputMonitorBlinkOnGlyphSymbolColor",
     "AssetSets:Windows:Main/Arrange:Tracks:Track state:Input monitoring state:Symbols imput monitoring "
     "state:Imput monitoring On State blink on"},
    {"AudioPlugin.InputMonitorBlinkOffGlyphSymbolColor",
     "AssetSets:Windows:Main/Arrange:Tracks:Track state:Input monitoring state:Symbols imput monitoring "
     "state:Input monitoring On State blink off"},
    {"AssetSets:Windows:Mixer:ChannelStripComponents:TrackState:MuteBackground:Off",
     "AssetSets:Global:Global  button:Global blue buttons:global blue buttons off: solid grey"},
    {"AssetSets:Windows:Mixer:ChannelStripComponents:TrackState:SoloBackground:Off",
     "AssetSets:Global:Global  button:Global blue buttons:global blue buttons off: solid grey"},
    {"AssetSets:Windows:Mixer:ChannelStripComponents:TrackState:RecordBackground:Off",
     "AssetSets:Global:Global  button:Global blue buttons:global blue buttons off: transparent white"},
    {"AssetSets:Windows:Mixer:ChannelStripComponents:TrackState:InputMonitoringBackground:Off",
     "AssetSets:Global:Global  button:Global blue buttons:global blue buttons off: transparent white"},
    {"AssetSets:Windows:Main/Arrange:Tracks:TrackState:MuteBackground:Off",
     "AssetSets:Global:Global  button:Global blue buttons:global blue buttons off: transparent white"},
    {"AssetSets:Windows:Main/Arrange:Tracks:TrackState:SoloBackground:Off",
     "AssetSets:Global:Global  button:Global blue buttons:global blue buttons off: transparent white"},
    {"AssetSets:Windows:Main/Arrange:Tracks:TrackState:RecordBackground:Off",
     "AssetSets:Global:Global  button:Global blue buttons:global blue buttons off: transparent white"},
    {"AssetSets:Windows:Main/Arrange:Tracks:TrackState:InputMonitoringBackground:Off",
     "AssetSets:Global:Global  button:Global blue buttons:global blue buttons off: transparent white"},
    {"AssetSets:Windows:Main/Arrange:Tracks:TrackState:OnOffBackground:Off",
     "AssetSets:Global:Global  button:Global blue buttons:global blue buttons off: transparent white"},
    {"AssetSets:Windows:Main/Arrange:Tracks:TrackState:FreezeBackground:Off",
     "AssetSets:Global:Global  button:Global blue buttons:global blue buttons off: transparent white"},
    {"AssetSets:Windows:Main/Arrange:Tracks:TrackState:ProtectBackground:Off",
     "AssetSets:Global:Global  button:Global blue buttons:global blue buttons off: transparent white"},
    {"AssetSets:Windows:Mixer:ChannelStripComponents:TrackState:MuteBackground:On",
     "AssetSets:Global:Global  button:Global blue buttons:global cyan"},
    {"AssetSets:Windows:Main/Arrange:Tracks:TrackState:MuteBackground:On",
     "AssetSets:Global:Global  button:Global blue buttons:global cyan"},
    {"AssetSets:Windows:Mixer:ChannelStripComponents:TrackState:SoloBackground:On",
     "AssetSets:Global:Global  button:Global blue buttons:global yellow"},
    {"AssetSets:Windows:Main/Arrange:Tracks:TrackState:SoloBackground:On",
     "AssetSets:Global:Global  button:Global blue buttons:global yellow"},
    {"AssetSets:Windows:Mixer:ChannelStripComponents:TrackState:RecordBackground:On",
     "AssetSets:Global:Global  button:Global blue buttons:global red"},
    {"AssetSets:Windows:Main/Arrange:Tracks:TrackState:RecordBackground:On",
     "AssetSets:Global:Global  button:Global blue buttons:global red"},
    {"AssetSets:Windows:Mixer:ChannelStripComponents:TrackState:InputMonitoringBackground:On",
     "AssetSets:Global:Global  button:Global blue buttons:global orange"},
    {"AssetSets:Windows:Main/Arrange:Tracks:TrackState:InputMonitoringBackground:On",
     "AssetSets:Global:Global  button:Global blue buttons:global orange"},
    {"AssetSets:Windows:Main/Arrange:Tracks:TrackState:OnOffBackground:On",
     "AssetSets:Global:Global  button:Global blue buttons:global blue buttons on"},
    {"AssetSets:Windows:Main/Arrange:Tracks:TrackState:FreezeBackground:On",
     "AssetSets:Global:Global  button:Global blue buttons:global blue buttons on"},
    {"AssetSets:Windows:Main/Arrange:Tracks:TrackState:ProtectBackground:On",
     "AssetSets:Global:Global  button:Global blue buttons:global green"},
    {"AssetSets:Windows:Main/Arrange:Tracks:Track state:OnOff state:Symbols:On State",
     "AssetSets:Global:Global glyph symbols"},
    {"AssetSets:Windows:Main/Arrange:Tracks:Track state:OnOff state:Symbols:blink on",
     "AssetSets:Global:Global glyph symbols"},
    {"AssetSets:Windows:Main/Arrange:Tracks:Track state:Freeze state:Symbols:On State",
     "AssetSets:Global:Global glyph symbols"},
    {"AssetSets:Windows:Main/Arrange:Tracks:Track state:Protect state:Symbols:On State",
     "AssetSets:Global:Global glyph symbols"},
};
// Single renames, each for files below its format version.
const TimedRename kSingleRenames[] = {
    {4.11, "AudioPlugin.PianoRoll_InlineInspectorBackground", "Colors.TrackHeader.EmptyAreaBelow"},
    {4.11, "AssetSets:Windows:Transport (aka \"Control Bar\"):Buttons:On/Off icons:On Icon",
     "AssetSets:Windows:Transport (aka \"Control Bar\"):Buttons:Inner Icons"},
    {4.11, "AssetSets:Windows:Transport (aka \"Control Bar\"):Buttons:On/Off icons:Off Icon",
     "AssetSets:Windows:Transport (aka \"Control Bar\"):Buttons:Inner Icons"},
    {4.12, "Asset_Car.Colors.PianoRoll.InlineInspectorBackground", "Colors.TrackHeader.EmptyAreaBelow"},
    {4.14, "AssetSets:Windows:Main/Arrange:Tracks:TrackHeader:Panner:Meter Background Selected",
     "AssetSets:Windows:Main/Arrange:Tracks:TrackHeader:Panner:track header panner background"},
    {4.14, "AssetSets:Windows:Mixer:channel strip Components:Pan:Knob:Meter Background Selected",
     "AssetSets:Windows:Mixer:channel strip Components:Pan:Knob:Meter Background"},
    {4.14, "AudioPlugin.LoopPacksMenuTitleColor", "Colors.MAKit.controlTextColor"},
    {4.14, "AudioPlugin.LoopbrowserSearchButtonTitleOff", "Colors.MAKit.controlTextColor"},
    {4.14, "AudioPlugin.LoopbrowserSearchButtonTitleSecondRowOff", "Colors.MAKit.controlTextColor"},
    {4.14, "AudioPlugin.LoopbrowserSearchButtonTitleOn", "Colors.MAKit.controlTextColor"},
    {4.14, "AudioPlugin.LoopbrowserSearchButtonTitleSecondRowOn", "Colors.MAKit.controlTextColor"},
    {4.16, "PopUpButton.MatteActiveSmallBlue.titleColor", "SegmentedControl.Nudge.textAttributes.NSColor"},
    {4.17, "AssetSets:Windows:Mixer:channel strip Components:Automation:Modes:Read:Symbols",
     "AssetSets:Windows:Mixer:channel strip Components:Audio FX & Software Instruments:audio Insert "
     "Button:audio Insert Button Elements:Symbols"},
    {4.17, "AssetSets:Windows:Mixer:channel strip Components:Automation:Modes:Read:On",
     "AssetSets:Windows:Mixer:channel strip Components:Audio FX & Software Instruments:audio Insert "
     "Button:audio Insert Button Elements:On"},
    {4.17, "AssetSets:Windows:Mixer:channel strip Components:Automation:Modes:Read:Off",
     "AssetSets:Windows:Mixer:channel strip Components:Audio FX & Software Instruments:audio Insert "
     "Button:audio Insert Button Elements:Off"},
    {4.2, "AudioPlugin.GainReductionEmptyBackgroundColor",
     "AssetSets:Windows:Mixer:channel strip Components:EQ thumbnail:Background Empty"},
    {4.2, "AudioPlugin.scale0DBTickMarkColor", "Colors.Mixer.ChannelStrip_Fader_0dB_TickMark"},
    {4.2, "AudioPlugin.scale0DBTickMarkHighlightColor",
     "Colors.Mixer.ChannelStrip_Fader_0dB_TickMark_Highlighted"},
    {4.2, "AudioPlugin.scaleNumberHighlightColor",
     "AssetSets:Windows:Mixer:channel strip Components:Fader:Mixer Fader Scale"},
    {4.22, "AssetSets:Global:Global  button:Global blue buttons:global blue buttons off: solid grey",
     "AssetSets:Global:Global  button:Global blue buttons:global blue buttons off"},
    {4.22, "AssetSets:Global:Global  button:Global blue buttons:global blue buttons off: transparent white",
     "AssetSets:Global:Global  button:Global blue buttons:global blue buttons off"},
    {4.22, "AssetSets:Global:Global  button:Global blue buttons:global blue buttons off: transparent black",
     "AssetSets:Global:Global  button:Global blue buttons:global blue buttons off"},
    {4.22,
     "AssetSets:Windows:Main/Arrange:Tracks:TrackHeader:track header volume:track header volume fader:track "
     "header volume meter background Selected",
     "AssetSets:Windows:Main/Arrange:Tracks:TrackHeader:track header volume:track header volume fader:track "
     "header volume meter background"},
    {4.22,
     "AssetSets:Windows:Main/Arrange:Tracks:TrackHeader:track header volume:track header volume fader:track "
     "header volume fader knob Selected",
     "AssetSets:Windows:Main/Arrange:Tracks:TrackHeader:track header volume:track header volume fader:track "
     "header volume fader knob"},
    {5.0, "AudioPlugin.pannerKnobPointerSelectedColor",
     "AssetSets:Windows:Mixer:channel strip Components:Pan:Knob:knob pointer"},
    {5.01, "Colors.SmartControls.SmartControl_BG", "Colors.Arrange.Background"},
    {5.06, "AudioPlugin.LiveLoopsBackgroundColor", "AudioPlugin.liveLoopsBackgroundDarkColor"},
    {5.07, "Mixer.StereoPanner.fillColor", "Mixer.StereoBalancer.fillColor"},
    {5.08, "Colors.Dark.controlTextColorOff", "Colors.Dark.controlTextColor"},
    {5.09, "AssetSets:Windows:Main/Arrange:Tracks:TrackState:HideBackground:Off",
     "AssetSets:Global:Global  button:Global blue buttons:global blue buttons off: transparent white"},
    {5.09, "AssetSets:Windows:Main/Arrange:Tracks:TrackState:HideBackground:On",
     "AssetSets:Global:Global  button:Global blue buttons:global green"},
    {5.09, "ArrangeTrackHeader.Hide Track.onNormalGlyph", "AssetSets:Global:Global glyph symbols"},
    {5.1, "AssetSets:Windows:Mixer:channel strip Components:Group:Background:empty selected",
     "AssetSets:Windows:Mixer:channel strip Components:Peak Level Display db:background:normal range"},
    {5.1, "AssetSets:Windows:Mixer:channel strip Components:Group:Background:empty unselected",
     "AssetSets:Windows:Mixer:channel strip Components:Peak Level Display db:background:normal range"},
};
// Files below format 4.06, where the file's own value decides.
const ValueRename kBelow4_06ByValue[] = {
    {"Colors.Divider.Line3", "AssetRef:Colors.TrackHeader.GradientTop", "Colors.TrackHeader.GradientTop"},
    {"Colors.GlobalTracks.Inspector_BG", "AssetRef:Colors.TrackHeader.GradientTop",
     "Colors.TrackHeader.GradientTop"},
    {"Colors.MIDIDraw.HeaderBackground", "AssetRef:Colors.TrackHeader.GradientTop",
     "Colors.TrackHeader.GradientTop"},
    {"Colors.StepEditor.Header", "AssetRef:Colors.TrackHeader.GradientTop", "Colors.TrackHeader.GradientTop"},
    {"Colors.Drummer.InspectorBG", "AssetRef:Colors.TrackHeader.GradientTop",
     "Colors.TrackHeader.GradientTop"},
    {"Colors.SmartControlsInspector.LayoutBackgroundGradient.gradient.[1].color",
     "AssetRef:Colors.TrackHeader.GradientTop", "Colors.TrackHeader.GradientTop"},
    {"Colors.SmartControlsInspector.LayoutBackgroundGradient.gradient.[0].color",
     "AssetRef:Colors.TrackHeader.GradientBottom", "Colors.TrackHeader.GradientBottom"},
    {"Colors.StepEditor.HeaderSelected", "AssetRef:Colors.TrackHeader.SelectedGradientTop",
     "Colors.TrackHeader.SelectedGradientTop"},
};
// Files below format 5.05, by host version code.
const HostRename kBelow5_05ByHost[] = {
    {"AssetSets:Windows:Mixer:channel strip Components:Input Output:Instrument insert Button Elements:Off",
     "AssetSets:Windows:Mixer:channel strip Components:Audio FX:audio Insert Button:audio Insert Button "
     "Elements:Off",
     "AssetSets:Windows:Mixer:channel strip Components:Midi FX:Midi Insert:Insert Button Elements:Off"},
    {"AssetSets:Windows:Mixer:channel strip Components:Input Output:Instrument insert Button Elements:On",
     "AssetSets:Windows:Mixer:channel strip Components:Audio FX:audio Insert Button:audio Insert Button "
     "Elements:On",
     "AssetSets:Windows:Mixer:channel strip Components:Midi FX:Midi Insert:Insert Button Elements:On"},
    {"AssetSets:Windows:Mixer:channel strip Components:Input Output:Instrument insert Button "
     "Elements:Symbols",
     "AssetSets:Windows:Mixer:channel strip Components:Audio FX:audio Insert Button:audio Insert Button "
     "Elements:Symbols",
     "AssetSets:Windows:Mixer:channel strip Components:Midi FX:Midi Insert:Insert Button Elements:Symbols"},
    {"AudioPlugin.InputInstButtonTitleColor", "AttributedStringStyles.Mixer_CSInsertButtonTitle.NSColor",
     "AttributedStringStyles.Mixer_CSMIDIButtonTitle.NSColor"},
    {"AudioPlugin.InputInstButtonTitleHighlightColor",
     "Colors.Mixer.ChannelStrip_Insert_Audio_Title_Selected",
     "AttributedStringStyles.Mixer_CSMIDIButtonTitleSelected.NSColor"},
    {"AudioPlugin.InputInstButtonBypassTitleColor",
     "AttributedStringStyles.Mixer_CSInsertButtonTitleBypass.NSColor",
     "AttributedStringStyles.Mixer_CSMIDIButtonTitleBypass.NSColor"},
    {"AudioPlugin.InputInstButtonBypassHighlightTitleColor",
     "AttributedStringStyles.Mixer_CSInsertButtonTitleBypassSelected.NSColor",
     "AttributedStringStyles.Mixer_CSMIDIButtonTitleBypassSelected.NSColor"},
    {"AudioPlugin.InputInstButtonDimTitleColor",
     "AttributedStringStyles.Mixer_CSInsertButtonTitleDim.NSColor",
     "AttributedStringStyles.Mixer_CSMIDIButtonTitleDim.NSColor"},
};
// Files below format 5.04: the key whose colour the leaf takes, with the leaf's own alpha.
const Rename kBelow5_04ColourSources[] = {
    {"Asset_Car_GI.GIEditorControlFill", "AudioPlugin.rulerClockDisplayProgressColor"},
    {"Asset_Car_GI.GIEditorControlRangeSliderHandleOn", "AudioPlugin.rulerClockDisplayProgressColor"},
    {"Asset_Car_GI.GIEditorControlRangeSliderIconOn", "AudioPlugin.rulerClockDisplayProgressColor"},
    {"Asset_Car_GI.GIEditorControlTick", "AudioPlugin.rulerClockDisplayProgressColor"},
    {"Asset_Car_GI.GIEditorControlTickGlyph", "AudioPlugin.rulerClockDisplayProgressColor"},
    {"Asset_Car_GI.GIEditorControlValue", "AudioPlugin.rulerClockDisplayProgressColor"},
    {"Asset_Car_GI.GIEditorStepOn", "AudioPlugin.rulerClockDisplayProgressColor"},
    {"Asset_Car_GI.GIEditorStepOnSmall", "AudioPlugin.rulerClockDisplayProgressColor"},
    {"Asset_Car_GI.GIEditorVariationDotActive", "AudioPlugin.rulerClockDisplayProgressColor"},
    {"Asset_Car_GI.GIEditorVariationDotActive2", "AudioPlugin.rulerClockDisplayProgressColor"},
    {"Asset_Car_GI.GIEditorVariationNumber", "AudioPlugin.rulerClockDisplayProgressColor"},
    {"Asset_Car_GI.GIEditorVariationNumberBGActive", "AudioPlugin.rulerClockDisplayProgressColor"},
    {"Asset_Car_GI.GIEditorYellow", "AudioPlugin.rulerClockDisplayProgressColor"},
    {"Asset_Car_GI.GIEditorControlButtonOn",
     "AssetSets:Windows:Main/Arrange:Tracks:TrackState:MuteBackground:On"},
    {"Asset_Car_GI.GIEditorViewBackground1",
     "AssetSets:Windows:Main/Arrange:Tracks:TrackHeader:Automation:Modes:Touch:Off"},
    {"Asset_Car_GI.GIEditorViewBackground2", "Colors.GlobalTracks.VideoThumbnailTrack_Background"},
    {"Asset_Car_GI.GIEditorContainerBackground", "Colors.Mixer.Background"},
    {"Asset_Car_GI.GIEditorControlKnob", "AssetSets:Windows:Main/Arrange:Tracks:TrackHeader:Panner:track "
                                         "header panner knob:track header panner background"},
    {"Asset_Car_GI.GIEditorSegmentedOnButton",
     "AssetSets:Global:Global  button:Global blue buttons:global blue buttons off: solid grey"},
    {"Asset_Car_GI.GIEditorStepOff", "Colors.CSSetup.SelectionFillColor"},
    {"Asset_Car_GI.GIEditorStepOffSmall", "Colors.CSSetup.SelectionFillColor"},
    {"Asset_Car_GI.GIEditorControlRangeSliderFillOn", "Buttons.DarkRegularBlue.alternateTitleColor"},
};

} // namespace migrationrenames
