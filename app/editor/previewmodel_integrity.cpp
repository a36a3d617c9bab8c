/*
 * Runs the default integrity check and hands its result to the handler only while the preview
 * controller still exists.
 */
#include "defaultintegrity.h"
#include "previewmodel.h"

void PreviewModel::verifyDefaultIntegrity(std::function<void(const porting::IntegrityResult &)> handler) const
{
    porting::checkDefaultIntegrity(
        [controller = previewVC, handler = std::move(handler)](const porting::IntegrityResult &result) {
            if (!controller.expired())
                handler(result);
        });
}
