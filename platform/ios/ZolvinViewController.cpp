/*
 * Builds and tears down the host view's GL context, view and plugin context, and turns the
 * interface. LoadView makes a windowed or headless context only if none exists yet, then creates
 * the view over the screen's point bounds at the screen's scale and hands it a plugin context
 * owned here. TurnInterface rotates the screen, resizes the context to the new pixel size, and
 * rolls the rotation back if the resize fails. The destructor releases the view, then the plugin
 * context, then the context.
 */
#include "platform/ios/ZolvinViewController.h"

#include "platform/ios/ZolvinView.h"
#include "platform/ios/ZolvinViewPluginContext.h"
#include "platform/ios/kit/KitGLContext.h"
#include "platform/ios/kit/KitScreen.h"

#include "Core/Log.h"

#include <string>

namespace Kel {

ZolvinViewController::ZolvinViewController() = default;

ZolvinViewController::~ZolvinViewController()
{
    // The view goes first: its runtime still needs the context.
    fZolvinView.reset();
    fPluginContext.reset();
    fContext.reset();
}

ZolvinView* ZolvinViewController::GetZolvinView()
{
    // GetView is called only for its effect before fZolvinView is read; its result is ignored.
    GetView();
    return fZolvinView.get();
}

bool ZolvinViewController::TurnInterface(int interfaceOrientation)
{
    const int previous = KitScreen::InterfaceOrientation();
    KitScreen::RotateInterface(interfaceOrientation);
    const float width = KitScreen::Width();
    const float height = KitScreen::Height();
    const float scale = KitScreen::Scale();
    std::string error;
    // The pixel size is points times scale, truncated: 375 x 667 points at scale 2 gives 750 x
    // 1334. Without a context nothing is resized and the turn still succeeds.
    if (fContext && !fContext->Resize((int)(width * scale), (int)(height * scale), error))
    {
        Kel_Log("WARNING: the window cannot turn: %s\n", error.c_str());
        // Restoring the previous orientation keeps the screen and the surface the same shape after
        // a failed resize.
        KitScreen::RotateInterface(previous);
        return false;
    }
    if (fZolvinView)
    {
        fZolvinView->SetBounds(width, height);
    }
    return true;
}

void ZolvinViewController::LoadView()
{
    const float width = KitScreen::Width();
    const float height = KitScreen::Height();
    const float scale = KitScreen::Scale();
    const int pixelWidth = (int)(width * scale);
    const int pixelHeight = (int)(height * scale);
    std::string error;
    if (!fContext)
    {
        fContext = KitScreen::IsWindowed()
            ? KitGLContext::CreateWindowed(KitScreen::Title().c_str(), pixelWidth, pixelHeight, error)
            : KitGLContext::CreateHeadless(pixelWidth, pixelHeight, error);
    }
    // A failed context is only logged; the view is still built, with a null context.
    if (!fContext)
    {
        Kel_Log("ERROR: Failed to create ES context: %s\n", error.c_str());
    }
    fZolvinView.reset(new ZolvinView(width, height, fContext.get(), this));
    fZolvinView->SetContentScaleFactor(scale);
    SetView(fZolvinView.get());
    // The plugin context holds this controller rather than the view, so each call looks the view
    // up again.
    fPluginContext.reset(new ZolvinViewPluginContext(this));
    fZolvinView->SetPluginContext(fPluginContext.get());
}

void ZolvinViewController::ViewDidLoad()
{
    if (fContext)
    {
        fContext->MakeCurrent();
    }
}

} // namespace Kel
