#pragma once

class PreviewModel;

// A panel that the editor window embeds and that works on the open theme: the window hands it the
// colour model before it shows (the settings panel).
class PreviewModelConsumer
{
public:
    virtual ~PreviewModelConsumer() = default;
    virtual void setPreviewModel(PreviewModel *model) = 0;
};
