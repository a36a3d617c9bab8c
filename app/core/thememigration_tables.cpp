// The key tables of the theme format migration.
#include "thememigration.h"

#include <initializer_list>

// Prefixes shared by many host key paths.
#define MIXER_STRIP "AssetSets:Windows:Mixer:channel strip Components:"
// The prefix macros are joined to the next literal by adjacent-literal concatenation, so each ends
// with a colon and the item follows with no separator. The two spaces in "Global  button" are part
// of the key. The tables match whole strings, so collapsing them would make each row built on this
// prefix miss.
#define BLUE_BUTTONS "AssetSets:Global:Global  button:Global blue buttons:"
// Three prefixes here look alike but name different paths: "Track state:" with a space,
// "TrackState:" under Main/Arrange, and "TrackState:" under Mixer. Swapping ARRANGE_TRACK_STATE
// for ARRANGE_TRACKSTATE still compiles and gives keys that match nothing, so check the underscore
// when adding a row.
#define ARRANGE_TRACK_STATE "AssetSets:Windows:Main/Arrange:Tracks:Track state:"
#define MIXER_TRACK_STATE "AssetSets:Windows:Mixer:ChannelStripComponents:TrackState:"
#define ARRANGE_TRACKSTATE "AssetSets:Windows:Main/Arrange:Tracks:TrackState:"
// This is the older spelling, with the escaped quotes belonging to the key. Table D maps the
// shorter "AssetSets:Windows:Transport:" paths to it, while the 4.11 rows use it on both sides.
#define TRANSPORT "AssetSets:Windows:Transport (aka \"Control Bar\"):"

namespace {

// A row of two literals. In the rename tables `from` is the key to look up and `to` the older key
// it is read from, so the direction runs from new to old. The 4.02 step reuses the type with a
// colour value in `to`, and colorSourceKeys() with the key that supplies a colour.
struct Pair
{
    const char *from;
    const char *to;
};

// One rule per item: from + item -> to + item + suffix (or -> to alone, for shared targets). A
// single rule has the item "".
struct ItemRule
{
    const char *from;
    const char *to;
    // An initializer_list does not own its elements. The rules are therefore consumed inside the
    // call that receives them, and an ItemRule must not be stored for later use.
    std::initializer_list<const char *> items;
    // Left out in most rules, which then append nothing. itemRules() adds it to the older key
    // alone, never to the looked-up key, and sharedTargets() ignores it.
    const char *suffix = "";
};

// Builds a hash from the rows. QHash::insert replaces the value of a key that is already present,
// so if two rows had the same `from`, the later one would win without any message.
QHash<QString, QString> pairs(std::initializer_list<Pair> list)
{
    QHash<QString, QString> map;
    for (const Pair &p : list)
        map.insert(QString::fromUtf8(p.from), QString::fromUtf8(p.to));
    return map;
}

// Expands each rule into one entry per item, adding the item to both sides. With the suffix "
// background", the item "normal range" turns "...Peak Level Display db:background:normal range"
// into "...Peak Level Display (db):peak level display background:normal range background". The
// item "" gives a plain one-to-one rename, whereas an empty item list would add nothing at all.
QHash<QString, QString> itemRules(std::initializer_list<ItemRule> rules)
{
    QHash<QString, QString> map;
    for (const ItemRule &r : rules) {
        for (const char *item : r.items) {
            map.insert(QString::fromUtf8(r.from) + QString::fromUtf8(item),
                       QString::fromUtf8(r.to) + QString::fromUtf8(item) + QString::fromUtf8(r.suffix));
        }
    }
    return map;
}

// Several keys (from + each item) that all read one fixed older key.
QHash<QString, QString> sharedTargets(std::initializer_list<ItemRule> rules)
{
    QHash<QString, QString> map;
    for (const ItemRule &r : rules) {
        for (const char *item : r.items)
            map.insert(QString::fromUtf8(r.from) + QString::fromUtf8(item), QString::fromUtf8(r.to));
    }
    return map;
}

// Renames of the 4.3 step. Many of them restore punctuation that the newer paths lack: "Main
// Arrange" goes back to "Main/Arrange", "plus" to "+", "On Off icons" to "On/Off icons", and
// "(db)" regains its parentheses.
QHash<QString, QString> makeTableD()
{
    // A key gets a rule of its own when its last part changes too. "Buttons:plus:On" and
    // "Buttons:plus:Off" keep their tails and share a rule, but "Buttons:plus:icon" becomes
    // "Buttons:+:+ icon" and so cannot be an item of that rule.
    return itemRules({
        {MIXER_STRIP "Audio FX:audio Insert Button:audio Insert Button Elements:",
         MIXER_STRIP "Audio FX & Software Instruments:audio Insert Button:audio Insert Button Elements:",
         {"Symbols", "On", "Off"}},
        {MIXER_STRIP "Audio FX:Drag Drop effect",
         MIXER_STRIP "Audio FX & Software Instruments:Drag & Drop effect (mouse hovering)",
         {""}},
        {MIXER_STRIP "Audio FX:Menus:",
         MIXER_STRIP "Audio FX & Software Instruments:Menus:",
         {"background", "selected focus", "Arrows"}},
        {MIXER_STRIP "Fader:Fader knob:",
         MIXER_STRIP "Fader:Fader knob & background:",
         {"Volume Meter Background", "Knob Shadow", "Knob Indicator", "Fader color"}},
        {MIXER_STRIP "Fader:Selected Fader knob:",
         MIXER_STRIP "Fader:Selected Fader knob & background:",
         {"Volume Meter Background", "Knob Indicator", "Fader color"}},
        {"AssetSets:V3:ON Off transparent", "AssetSets:V3:ON + Off transparent", {""}},
        {"AssetSets:Windows:Main Arrange:Global Tracks:Buttons:plus:",
         "AssetSets:Windows:Main/Arrange:Global Tracks:Buttons:+:",
         {"On", "Off"}},
        {"AssetSets:Windows:Main Arrange:Global Tracks:Buttons:plus:icon",
         "AssetSets:Windows:Main/Arrange:Global Tracks:Buttons:+:+ icon",
         {""}},
        {"AssetSets:Windows:Transport:",
         TRANSPORT,
         {"Background", "Buttons:Inner Icons", "Buttons:On", "Buttons:Off", "Buttons:Blue", "Buttons:Cyan",
          "Buttons:Dark Blue", "Buttons:green", "Buttons:orange", "Buttons:purple", "Buttons:red",
          "Buttons:yellow", "transport master volume Fader:master volume knob",
          "transport master volume Fader:master volume meter background",
          "TransportDisplay:transport background:transport background normal state",
          "TransportDisplay:transport background:transport record state",
          "TransportDisplay:transport background:transport solo state", "TransportDisplay:Progress Bar"}},
        {"AssetSets:Windows:Transport:Buttons:On Off icons:",
         TRANSPORT "Buttons:On/Off icons:",
         {"On Icon", "Off Icon"}},
        {MIXER_STRIP "Fader:Level Indicators Vu meter:background",
         MIXER_STRIP "Fader:Level Indicators - Vu meter:vu meter background",
         {""}},
        {"AssetSets:Global:Menus:progress bar color fill in progress",
         "AssetSets:Global:Menus:progress bar color fill (in progress)",
         {""}},
        {"AssetSets:V3:Sends On Fader Power Button mixer top bar",
         "AssetSets:V3:Sends On Fader Power Button (mixer top bar)",
         {""}},
        {MIXER_STRIP "Peak Level Display db:background:",
         MIXER_STRIP "Peak Level Display (db):peak level display background:",
         {"normal range", "Warning range", "Peaking range"},
         " background"},
        {"AudioPlugin.useTrackColorAsArrangeStripBackground",
         "AudioPlugin.useTrackColorAsStripBackground",
         {""}},
    });
}

// Lookups of the 5.03 step, where separate glyph and track state keys fall back to colours that
// older files held once for several controls. Several keys may therefore read the same value, and
// the mapping cannot be inverted.
QHash<QString, QString> makeTableE()
{
    // Mixer and arrange rules are not mirror images. "MuteBackground:Off" reads the solid grey
    // colour under the mixer prefix but the transparent white one under the arrange prefix, while
    // "MuteBackground:On" reads global cyan in both. Merge rules only when prefix and target both
    // agree.
    return sharedTargets({
        {"AudioPlugin.MuteBlinkOnGlyphSymbolColor",
         ARRANGE_TRACK_STATE "Mute state:Symbols mute state:Mute On State",
         {""}},
        {"AudioPlugin.MuteBlinkOffGlyphSymbolColor",
         ARRANGE_TRACK_STATE "Mute state:Symbols mute state:Mute On State blink off",
         {""}},
        {"AudioPlugin.SoloBlinkOnGlyphSymbolColor",
         ARRANGE_TRACK_STATE "Solo State:Symbols solo state:Solo On State blink on",
         {""}},
        {"AudioPlugin.SoloBlinkOffGlyphSymbolColor",
         ARRANGE_TRACK_STATE "Solo State:Symbols solo state:Solo On State blink off",
         {""}},
        // The record glyphs are crossed, and the host spells "imput".
        {"AudioPlugin.RecordBlinkOnGlyphSymbolColor",
         ARRANGE_TRACK_STATE "Recording state:Symbols recording state:Recording On State blink off",
         {""}},
        {"AudioPlugin.RecordBlinkOffGlyphSymbolColor",
         ARRANGE_TRACK_STATE "Recording state:Symbols recording state:Recording On State blink on",
         {""}},
        {"AudioPlugin.InputMonitorBlinkOnGlyphSymbolColor",
         ARRANGE_TRACK_STATE
         "Input monitoring state:Symbols imput monitoring state:Imput monitoring On State blink on",
         {""}},
        {"AudioPlugin.InputMonitorBlinkOffGlyphSymbolColor",
         ARRANGE_TRACK_STATE
         "Input monitoring state:Symbols imput monitoring state:Input monitoring On State blink off",
         {""}},
        {MIXER_TRACK_STATE,
         BLUE_BUTTONS "global blue buttons off: solid grey",
         {"MuteBackground:Off", "SoloBackground:Off"}},
        {MIXER_TRACK_STATE,
         BLUE_BUTTONS "global blue buttons off: transparent white",
         {"RecordBackground:Off", "InputMonitoringBackground:Off"}},
        {ARRANGE_TRACKSTATE,
         BLUE_BUTTONS "global blue buttons off: transparent white",
         {"MuteBackground:Off", "SoloBackground:Off", "RecordBackground:Off", "InputMonitoringBackground:Off",
          "OnOffBackground:Off", "FreezeBackground:Off", "ProtectBackground:Off"}},
        {MIXER_TRACK_STATE, BLUE_BUTTONS "global cyan", {"MuteBackground:On"}},
        {ARRANGE_TRACKSTATE, BLUE_BUTTONS "global cyan", {"MuteBackground:On"}},
        {MIXER_TRACK_STATE, BLUE_BUTTONS "global yellow", {"SoloBackground:On"}},
        {ARRANGE_TRACKSTATE, BLUE_BUTTONS "global yellow", {"SoloBackground:On"}},
        {MIXER_TRACK_STATE, BLUE_BUTTONS "global red", {"RecordBackground:On"}},
        {ARRANGE_TRACKSTATE, BLUE_BUTTONS "global red", {"RecordBackground:On"}},
        {MIXER_TRACK_STATE, BLUE_BUTTONS "global orange", {"InputMonitoringBackground:On"}},
        {ARRANGE_TRACKSTATE, BLUE_BUTTONS "global orange", {"InputMonitoringBackground:On"}},
        {ARRANGE_TRACKSTATE,
         BLUE_BUTTONS "global blue buttons on",
         {"OnOffBackground:On", "FreezeBackground:On"}},
        {ARRANGE_TRACKSTATE, BLUE_BUTTONS "global green", {"ProtectBackground:On"}},
        {ARRANGE_TRACK_STATE,
         "AssetSets:Global:Global glyph symbols",
         {"OnOff state:Symbols:On State", "OnOff state:Symbols:blink on", "Freeze state:Symbols:On State",
          "Protect state:Symbols:On State"}},
    });
}

// Plain renames of several steps, each with the version below which it applies.
struct TimedPair
{
    // Compared as a plain number, so 4.2 stands after 4.17 and before 4.21, as if it were written
    // 4.20. In the same way 5.1 follows 5.09.
    double below;
    const char *from;
    const char *to;
};

// Rows are grouped by threshold in ascending order, and tableC() hands them out in this order. A
// row with a new threshold does nothing by itself: makeKeySteps() must also call tableCBelow()
// with that number, at the right place in its sequence. Several rows may share a target, as the
// three "blue buttons off" variants at 4.22 do.
const TimedPair kTableC[] = {
    {4.11, "AudioPlugin.PianoRoll_InlineInspectorBackground", "Colors.TrackHeader.EmptyAreaBelow"},
    {4.11, TRANSPORT "Buttons:On/Off icons:On Icon", TRANSPORT "Buttons:Inner Icons"},
    {4.11, TRANSPORT "Buttons:On/Off icons:Off Icon", TRANSPORT "Buttons:Inner Icons"},
    {4.12, "Asset_Car.Colors.PianoRoll.InlineInspectorBackground", "Colors.TrackHeader.EmptyAreaBelow"},
    {4.14, "AssetSets:Windows:Main/Arrange:Tracks:TrackHeader:Panner:Meter Background Selected",
     "AssetSets:Windows:Main/Arrange:Tracks:TrackHeader:Panner:track header panner background"},
    {4.14, MIXER_STRIP "Pan:Knob:Meter Background Selected", MIXER_STRIP "Pan:Knob:Meter Background"},
    {4.14, "AudioPlugin.LoopPacksMenuTitleColor", "Colors.MAKit.controlTextColor"},
    {4.14, "AudioPlugin.LoopbrowserSearchButtonTitleOff", "Colors.MAKit.controlTextColor"},
    {4.14, "AudioPlugin.LoopbrowserSearchButtonTitleSecondRowOff", "Colors.MAKit.controlTextColor"},
    {4.14, "AudioPlugin.LoopbrowserSearchButtonTitleOn", "Colors.MAKit.controlTextColor"},
    {4.14, "AudioPlugin.LoopbrowserSearchButtonTitleSecondRowOn", "Colors.MAKit.controlTextColor"},
    {4.16, "PopUpButton.MatteActiveSmallBlue.titleColor", "SegmentedControl.Nudge.textAttributes.NSColor"},
    {4.17, MIXER_STRIP "Automation:Modes:Read:Symbols",
     MIXER_STRIP "Audio FX & Software Instruments:audio Insert Button:audio Insert Button Elements:Symbols"},
    {4.17, MIXER_STRIP "Automation:Modes:Read:On",
     MIXER_STRIP "Audio FX & Software Instruments:audio Insert Button:audio Insert Button Elements:On"},
    {4.17, MIXER_STRIP "Automation:Modes:Read:Off",
     MIXER_STRIP "Audio FX & Software Instruments:audio Insert Button:audio Insert Button Elements:Off"},
    {4.2, "AudioPlugin.GainReductionEmptyBackgroundColor", MIXER_STRIP "EQ thumbnail:Background Empty"},
    {4.2, "AudioPlugin.scale0DBTickMarkColor", "Colors.Mixer.ChannelStrip_Fader_0dB_TickMark"},
    {4.2, "AudioPlugin.scale0DBTickMarkHighlightColor",
     "Colors.Mixer.ChannelStrip_Fader_0dB_TickMark_Highlighted"},
    {4.2, "AudioPlugin.scaleNumberHighlightColor", MIXER_STRIP "Fader:Mixer Fader Scale"},
    {4.22, BLUE_BUTTONS "global blue buttons off: solid grey", BLUE_BUTTONS "global blue buttons off"},
    {4.22, BLUE_BUTTONS "global blue buttons off: transparent white", BLUE_BUTTONS "global blue buttons off"},
    {4.22, BLUE_BUTTONS "global blue buttons off: transparent black", BLUE_BUTTONS "global blue buttons off"},
    {4.22,
     "AssetSets:Windows:Main/Arrange:Tracks:TrackHeader:track header volume:track header volume fader:track "
     "header "
     "volume meter background Selected",
     "AssetSets:Windows:Main/Arrange:Tracks:TrackHeader:track header volume:track header volume fader:track "
     "header "
     "volume meter background"},
    {4.22,
     "AssetSets:Windows:Main/Arrange:Tracks:TrackHeader:track header volume:track header volume fader:track "
     "header "
     "volume fader knob Selected",
     "AssetSets:Windows:Main/Arrange:Tracks:TrackHeader:track header volume:track header volume fader:track "
     "header "
     "volume fader knob"},
    {5.0, "AudioPlugin.pannerKnobPointerSelectedColor", MIXER_STRIP "Pan:Knob:knob pointer"},
    {5.01, "Colors.SmartControls.SmartControl_BG", "Colors.Arrange.Background"},
    {5.06, "AudioPlugin.LiveLoopsBackgroundColor", "AudioPlugin.liveLoopsBackgroundDarkColor"},
    {5.07, "Mixer.StereoPanner.fillColor", "Mixer.StereoBalancer.fillColor"},
    {5.08, "Colors.Dark.controlTextColorOff", "Colors.Dark.controlTextColor"},
    {5.09, ARRANGE_TRACKSTATE "HideBackground:Off",
     BLUE_BUTTONS "global blue buttons off: transparent white"},
    {5.09, ARRANGE_TRACKSTATE "HideBackground:On", BLUE_BUTTONS "global green"},
    {5.09, "ArrangeTrackHeader.Hide Track.onNormalGlyph", "AssetSets:Global:Global glyph symbols"},
    {5.1, MIXER_STRIP "Group:Background:empty selected",
     MIXER_STRIP "Peak Level Display db:background:normal range"},
    {5.1, MIXER_STRIP "Group:Background:empty unselected",
     MIXER_STRIP "Peak Level Display db:background:normal range"},
};

// Collects the rows of one step. The name suggests a range, but it takes just the rows whose
// threshold equals the argument: 4.14 yields its seven rows and none of those for 4.11 or 4.12. A
// threshold without rows yields an empty map, and the step is then added with nothing to rename.
QHash<QString, QString> tableCBelow(double threshold)
{
    QHash<QString, QString> map;
    for (const TimedPair &p : kTableC) {
        // Exact comparison of doubles works here because both sides come from the same decimal
        // literal and so have identical bits. A threshold obtained by arithmetic, such as 4.1 plus
        // 0.04, might not match.
        if (p.below == threshold)
            map.insert(QString::fromUtf8(p.from), QString::fromUtf8(p.to));
    }
    return map;
}

// Turns three-column rows into the pair layout of renamesByHost. The second column is for hosts
// below code 27 and the third for 27 and above, so changing the column order would exchange the
// two host families silently.
QHash<QString, std::pair<QString, QString>>
hostRenames(std::initializer_list<std::tuple<const char *, const char *, const char *>> rows)
{
    QHash<QString, std::pair<QString, QString>> map;
    for (const auto &[from, older, newer] : rows)
        map.insert(QString::fromUtf8(from), {QString::fromUtf8(older), QString::fromUtf8(newer)});
    return map;
}

// Builds eight entries for the 5.05 step: three from the loop and five from the rows after it. The
// key ending in "Elements:Off" reads the Audio FX insert button on a host below code 27, and the
// Midi FX insert button from 27 on, with the same "Off" tail in both cases.
QHash<QString, std::pair<QString, QString>> makeTableF()
{
    QHash<QString, std::pair<QString, QString>> map;
    for (const char *item : {"Off", "On", "Symbols"}) {
        map.insert(QStringLiteral(MIXER_STRIP "Input Output:Instrument insert Button Elements:") +
                       QLatin1String(item),
                   {QStringLiteral(MIXER_STRIP "Audio FX:audio Insert Button:audio Insert Button Elements:") +
                        QLatin1String(item),
                    QStringLiteral(MIXER_STRIP "Midi FX:Midi Insert:Insert Button Elements:") +
                        QLatin1String(item)});
    }
    // Merges a second hash into the first. On a shared key the inserted hash would win, but the
    // loop's asset paths and these AudioPlugin names do not overlap.
    map.insert(hostRenames({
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
    }));
    return map;
}

// Crosses four modes with two states into eight entries that send the arrange track header's
// automation buttons to the mixer's. "Touch:Off" there reads "Touch:Off" under the mixer's
// "Automation:Modes:", since the tail is carried over unchanged.
QHash<QString, QString> automationModes()
{
    QHash<QString, QString> map;
    for (const char *mode : {"Read", "Touch", "Latch", "Write"}) {
        for (const char *state : {"On", "Off"}) {
            const QString tail = QLatin1String(mode) + QLatin1Char(':') + QLatin1String(state);
            map.insert(QStringLiteral("AssetSets:Windows:Main/Arrange:Tracks:TrackHeader:Automation:Modes:") +
                           tail,
                       QStringLiteral(MIXER_STRIP "Automation:Modes:") + tail);
        }
    }
    return map;
}

// Assembles the list that keySteps() returns. Nothing sorts it afterwards, so the order of the
// calls is the order of the steps, and a new step has to be inserted at the place its threshold
// demands, not simply appended.
std::vector<thememigration::KeyStep> makeKeySteps()
{
    using thememigration::KeyStep;
    using thememigration::Test;
    std::vector<KeyStep> steps;
    // Adds a step that holds nothing but plain renames, by default for versions below the
    // threshold and any host code. Steps needing other fields are filled in by hand in their own
    // blocks. The map is taken by value and moved in, so callers can pass a temporary or one of
    // the shared tables, which stays untouched.
    auto renames = [&](double threshold, QHash<QString, QString> map, Test test = Test::Below,
                       int minCode = 0) {
        KeyStep s;
        s.threshold = threshold;
        s.test = test;
        s.minHostCode = minCode;
        s.renames = std::move(map);
        steps.push_back(std::move(s));
    };

    // Marked Equal, so these renames are meant for version 1.0 itself and not for whatever lies
    // below it. With the default test the step would mean something else for lower versions.
    renames(1.0, thememigration::tableA(), Test::Equal);
    {
        KeyStep s;
        s.threshold = 3.4;
        s.renames = pairs({{"AssetSets:Windows:Main/Arrange:Tracks:TrackHeader:Panner:track header panner "
                            "knob:background selected",
                            "AssetSets:Windows:Main/Arrange:Tracks:TrackHeader:Panner:track header panner "
                            "knob:track header panner background"}});
        // Keys listed here resolve to no older key when the file has a built-in namesake. As they
        // have no entry in this step's renames, a file without a namesake leaves them unchanged
        // here.
        s.droppedForBundleTheme = {QStringLiteral(TRANSPORT "Background"),
                                   QStringLiteral("Colors.ListArea.NotePad_BG"),
                                   QStringLiteral("Colors.ListArea.ListArea_BG"),
                                   QStringLiteral("Colors.ListArea.buttonMatrixBackgroundColor"),
                                   QStringLiteral("Buttons.DarkRegularBlue.titleColor")};
        steps.push_back(std::move(s));
    }
    {
        KeyStep s;
        s.threshold = 3.6;
        // The two knob keys appear both here and in renamesIfNoBundle. With a built-in namesake
        // they resolve to nothing, and without one they read the unselected knob background. The
        // progress bar key is in this set alone, so without a namesake this step does not rename
        // it. Keep the two collections in agreement when adding a key.
        s.droppedForBundleTheme = {
            QStringLiteral(MIXER_STRIP "Send:Fader:knob background selected"),
            QStringLiteral(MIXER_STRIP "Pan:Knob:knobbackgroundselected"),
            QStringLiteral("AssetSets:Global:Menus:progress bar color fill (in progress)")};
        s.renamesIfNoBundle = pairs(
            {{MIXER_STRIP "Pan:Knob:knobbackgroundselected", MIXER_STRIP "Pan:Knob:knob background"},
             {MIXER_STRIP "Send:Fader:knob background selected", MIXER_STRIP "Send:Fader:knob background"}});
        steps.push_back(std::move(s));
    }
    {
        KeyStep s;
        s.threshold = 4.02;
        // pairs() is reused, but the second string is a literal value and not a key path. The leaf
        // receives it as written and the lookup ends there, so it must already be in the form a
        // leaf value takes.
        s.fixedValues = pairs(
            {{"AttributedStringStyles.Mixer_CSInsertButtonTitleDim.NSColor", "sRGBColor:{136,187,249,50}"},
             {"AttributedStringStyles.Mixer_CSSendButtonTitleLowLatency.NSColor",
              "sRGBColor:{255,159,26,100}"}});
        steps.push_back(std::move(s));
    }
    {
        KeyStep s;
        s.threshold = 4.06;
        // First comes the value that triggers the rename, then the key to read instead. If the
        // file's "Colors.Divider.Line3" holds "AssetRef:Colors.TrackHeader.GradientTop", the key
        // becomes "Colors.TrackHeader.GradientTop", which is the reference without its prefix.
        // With another value the key stays as it is. The trigger is compared with trimmed text, so
        // it must not carry outer spaces.
        const std::pair<QString, QString> top{QStringLiteral("AssetRef:Colors.TrackHeader.GradientTop"),
                                              QStringLiteral("Colors.TrackHeader.GradientTop")};
        for (const char *k :
             {"Colors.Divider.Line3", "Colors.GlobalTracks.Inspector_BG", "Colors.MIDIDraw.HeaderBackground",
              "Colors.StepEditor.Header", "Colors.Drummer.InspectorBG",
              "Colors.SmartControlsInspector.LayoutBackgroundGradient.gradient.[1].color"})
            s.renamesByValue.insert(QLatin1String(k), top);
        // Gradient stop [0] goes with GradientBottom, while stop [1] is in the loop above and goes
        // with GradientTop. The numbering thus runs from bottom to top, and the two must not be
        // swapped to look tidy.
        s.renamesByValue.insert(
            QStringLiteral("Colors.SmartControlsInspector.LayoutBackgroundGradient.gradient.[0].color"),
            {QStringLiteral("AssetRef:Colors.TrackHeader.GradientBottom"),
             QStringLiteral("Colors.TrackHeader.GradientBottom")});
        s.renamesByValue.insert(QStringLiteral("Colors.StepEditor.HeaderSelected"),
                                {QStringLiteral("AssetRef:Colors.TrackHeader.SelectedGradientTop"),
                                 QStringLiteral("Colors.TrackHeader.SelectedGradientTop")});
        steps.push_back(std::move(s));
    }
    // The two plug-in window buttons were exchanged: each key reads the other's value.
    renames(4.09, pairs({{"AssetSets:Windows:Plugins:PluginWindow:plugins buttons:on/off buttons:Off",
                          "AssetSets:Windows:Plugins:PluginWindow:plugins buttons:on/off buttons:On"},
                         {"AssetSets:Windows:Plugins:PluginWindow:plugins buttons:on/off buttons:On",
                          "AssetSets:Windows:Plugins:PluginWindow:plugins buttons:on/off buttons:Off"}}));
    renames(4.11, tableCBelow(4.11));
    renames(4.12, tableCBelow(4.12));
    // Equal again: in a 4.13 file the bottom and middle stops read the matching top colour, which
    // makes the gradient flat. Files of 4.12 or 4.14 are not touched by this step.
    renames(4.13,
            pairs({{"Colors.TrackHeader.GradientBottom", "Colors.TrackHeader.GradientTop"},
                   {"Colors.TrackHeader.SelectedGradientBottom", "Colors.TrackHeader.SelectedGradientTop"},
                   {"Colors.Ruler.GradientMiddle75", "Colors.Ruler.GradientTop"},
                   {"Colors.Ruler.GradientBottom", "Colors.Ruler.GradientTop"}}),
            Test::Equal);
    // These thresholds must be written exactly as in kTableC, because tableCBelow() matches them
    // by equality. The loop stops at 4.2 so that the 4.21 step, which needs a host code, can come
    // before 4.22.
    for (double t : {4.14, 4.16, 4.17, 4.2})
        renames(t, tableCBelow(t));
    // The one step with a minimum host code, here 10. Both the meter background and the knob
    // shadow read the Vu meter background, so they end up with the same value.
    renames(4.21,
            pairs({{MIXER_STRIP "Fader:Fader knob & background:Volume Meter Background",
                    MIXER_STRIP "Fader:Level Indicators - Vu meter:vu meter background"},
                   {MIXER_STRIP "Fader:Fader knob & background:Knob Shadow",
                    MIXER_STRIP "Fader:Level Indicators - Vu meter:vu meter background"}}),
            Test::Below, 10);
    renames(4.22, tableCBelow(4.22));
    renames(4.23, automationModes());
    renames(4.3, thememigration::tableD());
    renames(5.0, tableCBelow(5.0));
    renames(5.01, tableCBelow(5.01));
    renames(5.03, thememigration::tableE());
    {
        // Uses renamesByHost instead of the plain renames, since the older key depends on the host
        // version code and not on the file's version alone.
        KeyStep s;
        s.threshold = 5.05;
        s.renamesByHost = makeTableF();
        steps.push_back(std::move(s));
    }
    for (double t : {5.06, 5.07, 5.08, 5.09, 5.1})
        renames(t, tableCBelow(t));
    // Folder strips get the values of the ordinary strips, separately for arrange and mixer:
    // "folderStripBackgroundColor" reads "Colors.Mixer.ChannelStrip_BG", while its arrange
    // counterpart reads "Colors.TrackHeader.GradientTop". The opacity keys follow the same split.
    renames(
        5.13,
        pairs({{"AudioPlugin.arrangeFolderSelectedStripBackgroundColor",
                "Colors.TrackHeader.SelectedGradientTop"},
               {"AudioPlugin.arrangeFolderStripBackgroundColor", "Colors.TrackHeader.GradientTop"},
               {"AudioPlugin.folderStripBackgroundColor", "Colors.Mixer.ChannelStrip_BG"},
               {"AudioPlugin.folderStripHighlightBackgroundColor", "Colors.Mixer.ChannelStrip_SelectedBG"},
               {"AudioPlugin.UseTrackColor_ArrangeFolderOpacity", "AudioPlugin.UseTrackColor_ArrangeOpacity"},
               {"AudioPlugin.UseTrackColor_ArrangeFolderHighlightedOpacity",
                "AudioPlugin.UseTrackColor_ArrangeHighlightedOpacity"},
               {"AudioPlugin.UseTrackColor_MixerFolderOpacity", "AudioPlugin.UseTrackColor_MixerOpacity"},
               {"AudioPlugin.UseTrackColor_MixerFolderHighlightedOpacity",
                "AudioPlugin.UseTrackColor_MixerHighlightedOpacity"}}));
    renames(5.16,
            pairs({{"AudioPlugin.auxStripBackgroundColor", "Colors.Mixer.ChannelStrip_BG"},
                   {"AudioPlugin.auxStripHighlightBackgroundColor", "Colors.Mixer.ChannelStrip_SelectedBG"},
                   {"AudioPlugin.UseTrackColor_MixerAuxOpacity", "AudioPlugin.UseTrackColor_MixerOpacity"},
                   {"AudioPlugin.UseTrackColor_MixerAuxHighlightedOpacity",
                    "AudioPlugin.UseTrackColor_MixerHighlightedOpacity"}}));
    {
        // Has no table, just the flag, so it names no particular keys. It is the last step and has
        // the highest threshold, and a step for a later version belongs after it.
        KeyStep s;
        s.threshold = 5.18;
        s.cutBeforeQuestionMark = true;
        steps.push_back(std::move(s));
    }
    return steps;
}

} // namespace

namespace thememigration {

// Like the other accessors, this builds its table on the first call and returns a reference to
// that one object, which lives until the program ends. C++ guarantees that such a local static is
// initialised once even when threads race for the first call.
const QHash<QString, QString> &tableA()
{
    static const QHash<QString, QString> table = pairs({
        {MIXER_STRIP "Peak Level Display (db):peak level display background:Peaking range background",
         MIXER_STRIP "Peak Level Display (db):peak level display background:normal range background"},
        {"AssetSets:Global:global popovers:Inner", "AssetSets:Global:global popovers"},
        {BLUE_BUTTONS "global blue buttons on", "AssetSets:Global:Global  button:Global grey/blue "
                                                "buttons:Global grey/blue buttons opaque:Global grey/blue "
                                                "buttons opaque ON"},
        {BLUE_BUTTONS "global blue buttons off", "AssetSets:Global:Global  button:Global grey/blue "
                                                 "buttons:Global grey/blue buttons opaque:Global grey/blue "
                                                 "buttons opaque OFF"},
    });
    return table;
}

// Returns rows instead of a hash, so that each keeps its threshold and the order of kTableC. The
// steps are filled from the same array, so a test walking this list sees the very rows that
// keySteps() uses.
const std::vector<std::pair<double, std::pair<QString, QString>>> &tableC()
{
    static const auto table = [] {
        std::vector<std::pair<double, std::pair<QString, QString>>> rows;
        for (const TimedPair &p : kTableC)
            rows.push_back({p.below, {QString::fromUtf8(p.from), QString::fromUtf8(p.to)}});
        return rows;
    }();
    return table;
}

const QHash<QString, QString> &tableD()
{
    static const QHash<QString, QString> table = makeTableD();
    return table;
}

const QHash<QString, QString> &tableE()
{
    static const QHash<QString, QString> table = makeTableE();
    return table;
}

// The first call runs makeKeySteps(), which in turn calls tableA(), tableD() and tableE() and so
// builds them if needed. Those accessors must not call back into keySteps(), as re-entering the
// initialisation of a local static is undefined behaviour.
const std::vector<KeyStep> &keySteps()
{
    static const std::vector<KeyStep> steps = makeKeySteps();
    return steps;
}

// Maps 22 keys to the key whose colour they take: thirteen share the ruler clock progress colour
// and nine have individual rows. The key steps do not use this table, so a change here leaves the
// renames alone.
const QHash<QString, QString> &colorSourceKeys()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> map;
        for (const char *k :
             {"GIEditorControlFill", "GIEditorControlRangeSliderHandleOn", "GIEditorControlRangeSliderIconOn",
              "GIEditorControlTick", "GIEditorControlTickGlyph", "GIEditorControlValue", "GIEditorStepOn",
              "GIEditorStepOnSmall", "GIEditorVariationDotActive", "GIEditorVariationDotActive2",
              "GIEditorVariationNumber", "GIEditorVariationNumberBGActive", "GIEditorYellow"})
            map.insert(QStringLiteral("Asset_Car_GI.") + QLatin1String(k),
                       QStringLiteral("AudioPlugin.rulerClockDisplayProgressColor"));
        // Adds the individual rows to the shared group. The two sets have no key in common; if one
        // were listed in both, the row here would replace the progress colour.
        map.insert(pairs({
            {"Asset_Car_GI.GIEditorControlButtonOn", ARRANGE_TRACKSTATE "MuteBackground:On"},
            {"Asset_Car_GI.GIEditorViewBackground1",
             "AssetSets:Windows:Main/Arrange:Tracks:TrackHeader:Automation:Modes:Touch:Off"},
            {"Asset_Car_GI.GIEditorViewBackground2", "Colors.GlobalTracks.VideoThumbnailTrack_Background"},
            {"Asset_Car_GI.GIEditorContainerBackground", "Colors.Mixer.Background"},
            {"Asset_Car_GI.GIEditorControlKnob",
             "AssetSets:Windows:Main/Arrange:Tracks:TrackHeader:Panner:track header panner knob:track header "
             "panner "
             "background"},
            {"Asset_Car_GI.GIEditorSegmentedOnButton", BLUE_BUTTONS "global blue buttons off: solid grey"},
            {"Asset_Car_GI.GIEditorStepOff", "Colors.CSSetup.SelectionFillColor"},
            {"Asset_Car_GI.GIEditorStepOffSmall", "Colors.CSSetup.SelectionFillColor"},
            {"Asset_Car_GI.GIEditorControlRangeSliderFillOn", "Buttons.DarkRegularBlue.alternateTitleColor"},
        }));
        return map;
    }();
    return table;
}

} // namespace thememigration
