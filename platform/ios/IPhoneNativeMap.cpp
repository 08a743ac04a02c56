/*
 * Draws an interactive map into the pixel buffer that the overlay view hands to its content
 * drawer, and exposes it to Lua as properties and methods. The map's state is a centre latitude
 * and longitude plus a zoom. Drawing, touch handling and animation all convert through Web
 * Mercator world units u and v, each running 0..1 across a square world that is 256 * 2^zoom
 * points wide. Initialize must run after the view can be made. It wires the tile source, the
 * geocoder, the content drawer and the finger handler, then sets the starting region. Touches pan,
 * pinch, wheel-zoom or tap; a tap selects a marker, whose callout is drawn last, or dispatches a
 * location event. The shared location sensor feeds the user's dot through an observer that the map
 * adds and removes itself.
 */
#include "platform/ios/IPhoneNativeMap.h"

#include "platform/ios/ZolvinSensorObserver.h"
#include "platform/ios/ZolvinSystemResourceManager.h"
#include "platform/ios/kit/KitBundle.h"
#include "platform/ios/kit/KitFileManager.h"
#include "platform/ios/kit/KitFont.h"
#include "platform/ios/kit/KitGeocoder.h"
#include "platform/ios/kit/KitImage.h"
#include "platform/ios/kit/KitMapTiles.h"
#include "platform/ios/kit/KitOverlay.h"
#include "platform/ios/kit/KitTextLayout.h"
#include "RunLoop/KitClock.h"
#include "RunLoop/KitRunLoop.h"

#include "Core/Log.h"
#include "Core/String.h"
#include "Display/Scene/Display.h"
#include "Events/MapAddressEvent.h"
#include "Events/MapLocationEvent.h"
#include "Events/MapMarkerEvent.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Runtime/LuaContext.h"
#include "Runtime/LuaResource.h"
#include "Native/PlatformDisplayObject.h"
#include "Platform/LuaLibSystem.h"
#include "PlatformInterface/MPlatform.h"
#include "Lua/LuaStackGuard.h"
#include "Runtime/Runtime.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

namespace {

const double kPi = 3.14159265358979323846;
// Points across one tile at an integral zoom. The world is kTileSize * 2^zoom points wide, so zoom
// 2 gives 1024 points.
const double kTileSize = 256.0;
// Upper bound that SetZoom, AnimateTo and ZoomForSpans clamp to; the lower bound is 0.
const double kMaxZoom = 20.0;
// Highest tile level DrawTiles asks for. At zooms above it, level-19 tiles are enlarged.
const int kMaxTileZoom = 19;
// Web Mercator's edge: the square world ends at about +-85.05 degrees.
const double kMaxLatitude = 85.05112878;
// Moves under this many points still make a tap.
const double kTapSlop = 8.0;
// Longest gap, in KitClock::Now units, between two taps that still make a double tap.
const double kDoubleTapTime = 0.35;
// How long getAddressLocation's blocking lookup may wait.
const double kGeocodeWait = 10.0;
// Reported both as an error line and as addMarker's second return value when a marker image cannot
// be used.
const char kBadImage[] = "The image file specified was not valid.";

// Indexed by fMapType, 0..2; ValueForKey reads index 0 for anything outside that range.
const char* const kMapTypes[] = { "standard", "satellite", "hybrid" };

// The pin of a marker without an image: a head above a stem whose foot is
// on the coordinate (points).
const double kPinHeadRadius = 7.0;
// Full height of the pin from foot to the top of its head. It is also the hit box height in
// MarkerAt and where the callout's tip sits.
const double kPinHeight = 26.0;

// The callout above a selected marker (points): its padding, the gap
// between title and subtitle, the arrow under it, its widest, and its
// fonts' sizes.
const double kCalloutPadding = 8.0;
const double kCalloutGap = 2.0;
const double kCalloutArrow = 8.0;
const double kCalloutMaxWidth = 260.0;
// Space kept between the callout and the view's left and right edges.
const double kCalloutMargin = 4.0;
const float kCalloutTitleSize = 15.f;
const float kCalloutSubtitleSize = 12.f;

// A single-precision reading of a number, as the map keeps coordinates.
double Single(double value)
{
    // Rounds through float, so values read from Lua or reported back match what a float holds; for
    // example, 37.47 becomes the nearest float to it.
    return (double)(float)value;
}

// Source-over of a straight-alpha colour onto an opaque pixel.
void Blend(uint8_t* p, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // A fully transparent colour leaves the pixel untouched, which also skips the arithmetic.
    if (0 == a)
    {
        return;
    }
    // Integer blend; the +127 rounds to nearest. For a=128, r=255 over 0: (255*128 + 127) / 255 =
    // 128. Alpha is forced to 255 because the destination is taken as opaque.
    const unsigned inv = 255u - a;
    p[0] = (uint8_t)((r * a + p[0] * inv + 127) / 255);
    p[1] = (uint8_t)((g * a + p[1] * inv + 127) / 255);
    p[2] = (uint8_t)((b * a + p[2] * inv + 127) / 255);
    p[3] = 255;
}

// Fills every pixel whose centre lies within radius of (cx, cy). The scanned box is clamped to the
// picture, so discs partly or wholly off the picture are safe.
void FillDisc(uint8_t* rgba, int width, int height, int stride, double cx, double cy, double radius,
              const uint8_t color[4])
{
    const int x0 = std::max(0, (int)std::floor(cx - radius)), x1 = std::min(width - 1, (int)std::ceil(cx + radius));
    const int y0 = std::max(0, (int)std::floor(cy - radius)), y1 = std::min(height - 1, (int)std::ceil(cy + radius));
    for (int y = y0; y <= y1; ++y)
    {
        for (int x = x0; x <= x1; ++x)
        {
            // Tests the pixel's centre, hence the +0.5.
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            if (dx * dx + dy * dy <= radius * radius)
            {
                Blend(rgba + (size_t)y * stride + (size_t)x * 4, color[0], color[1], color[2], color[3]);
            }
        }
    }
}

void FillRect(uint8_t* rgba, int width, int height, int stride, double left, double top, double right,
              double bottom, const uint8_t color[4])
{
    // Covers pixels x0..x1-1 after rounding outward. A one-pixel line from 10.5 to 11.5 gives x0 =
    // 10 and x1 = 12, touching both pixels.
    const int x0 = std::max(0, (int)std::floor(left)), x1 = std::min(width, (int)std::ceil(right));
    const int y0 = std::max(0, (int)std::floor(top)), y1 = std::min(height, (int)std::ceil(bottom));
    for (int y = y0; y < y1; ++y)
    {
        for (int x = x0; x < x1; ++x)
        {
            Blend(rgba + (size_t)y * stride + (size_t)x * 4, color[0], color[1], color[2], color[3]);
        }
    }
}

// Tells the map of the shared location sensor's reports.
class MapLocationObserver : public ZolvinSensorObserver
{
public:
    // Holds a reference to the map, so the map removes this observer in Observe(false) before it
    // is destroyed.
    explicit MapLocationObserver(IPhoneNativeMap& map) : fMap(map) {}
    void LocationDidUpdate(const KitLocation& location) override { fMap.LocationDidUpdate(location); }
    // Only the code is passed on; the message is dropped.
    void LocationDidFail(int code, const char*) override { fMap.LocationDidFail(code); }

private:
    IPhoneNativeMap& fMap;
};

// Reads a coordinate argument: a finite number, as a float holds it.
double CheckCoordinate(lua_State* L, int arg)
{
    // Checked as a real number by LuaArgs, then rounded through float.
    return Single(LuaArgs::CheckNumber(L, arg, LuaArgs::kReal));
}

// The state handle that LuaResource needs to keep a listener past the current call.
const LuaStateHandle& HandleOf(lua_State* L)
{
    return LuaContext::GetContext(L)->GetStateHandle();
}

} // namespace

// Only sets state; the view does not exist yet. Marker ids start at 1 because 0 means "none
// selected" in FindMarker and Select. A last tap time of -1 means no previous tap.
IPhoneNativeMap::IPhoneNativeMap(const Rect& bounds)
:   Super(bounds),
    fLatitude(0.0),
    fLongitude(0.0),
    fZoom(0.0),
    fMapType(0),
    fZoomEnabled(true),
    fScrollEnabled(true),
    fShowsUserLocation(false),
    fTrackUserLocationAfterAuthorization(true),
    fAwaitingAuthorization(false),
    fLocationDenied(false),
    fHasLocation(false),
    fLocation(),
    fNextMarkerId(1),
    fSelected(0),
    fMoved(false),
    fDownX(0.0),
    fDownY(0.0),
    fLastX(0.0),
    fLastY(0.0),
    fLastTapTime(-1.0),
    fLastTapX(0.0),
    fLastTapY(0.0),
    fPinchDistance(1.0),
    fPinchZoom(0.0),
    fPinchU(0.0),
    fPinchV(0.0),
    fPinchX(0.0),
    fPinchY(0.0),
    fFromU(0.0),
    fFromV(0.0),
    fFromZoom(0.0),
    fToU(0.0),
    fToV(0.0),
    fToZoom(0.0),
    fToLatitude(0.0),
    fToLongitude(0.0),
    fAnimationStart(0.0),
    fAnimationTimer(0)
{
}

IPhoneNativeMap::~IPhoneNativeMap()
{
    // The timer's and the sensor observer's callbacks refer to this object. They are cancelled and
    // removed first so neither runs on a destroyed map.
    StopAnimation();
    SetUpdatingLocation(false);
    // The lookups still on their way go with the geocoder: no answer
    // reaches a listener of a map that is gone.
    fGeocoder.reset();
    // The tile source's change handler also captures this object.
    fTiles.reset();
}

const LuaProxyVTable& IPhoneNativeMap::ProxyVTable() const
{
    // Lua sees this object through the map view proxy table, which ToMap checks against.
    return PlatformDisplayObject::GetMapViewObjectProxyVTable();
}

// Returns false when MakeView gives no view (no host view); nothing else is set up then.
bool IPhoneNativeMap::Initialize()
{
    KitOverlay* view = MakeView();
    if (!view)
    {
        return false;
    }
    const KitBundle& bundle = KitBundle::MainBundle();
    std::string source;
    // Tiles are used only when the bundle names a non-empty source. Otherwise DrawPicture falls
    // back to the graticule.
    if (bundle.GetString("ZolvinMapTiles", source) && !source.empty())
    {
        const std::string caches = KitFileManager::SearchPathForDirectory(KitFileManager::kCachesDirectory, bundle);
        fTiles.reset(new KitMapTiles(source, bundle.ResourcePath(), caches));
        // Tiles that load later trigger a redraw, so missing tiles fill in as they arrive.
        fTiles->SetChangeHandler([this]() { Redraw(); });
    }
    std::string geocoder;
    bundle.GetString("ZolvinGeocoder", geocoder);
    // A geocoder is always made, even with an empty name, so the Lua methods can use fGeocoder
    // without a null check.
    fGeocoder.reset(new KitGeocoder(geocoder));
    // The view calls this with its own pixel buffer; DrawPicture's result tells whether anything
    // was drawn.
    view->SetContentDrawer([this](uint8_t* rgba, int width, int height, int stride) {
        return DrawPicture(rgba, width, height, stride);
    });
    // Each finger on its own, a second one even when the game takes one
    // touch at a time: two fingers zoom.
    view->SetFingerHandler([this](uintptr_t finger, int phase, float x, float y) {
        FingerOnView(finger, phase, x, y);
    });
    // Needed so a second finger reaches FingerOnView and pinches.
    view->SetMultipleTouchEnabled(true);
    // Runs after the view exists, so ZoomForSpans has a size to fit the 0.01 degree spans into.
    SetRegion(Single(37.47), Single(122.12), Single(0.01), Single(0.01));
    // Shown at once when the player may use the location already; else
    // once the user allows it, after the game asked for it.
    fShowsUserLocation = false;
    fTrackUserLocationAfterAuthorization = true;
    if (LocationAuthorized())
    {
        // Starts the location sensor at once when already authorised; otherwise the game turns it
        // on through isLocationUpdating.
        Observe(true);
        fShowsUserLocation = true;
    }
    // Restarts marker ids at 1.
    fNextMarkerId = 1;
    return true;
}

// Region and projection -----------------------------------------------------

void IPhoneNativeMap::Project(double latitude, double longitude, double& u, double& v)
{
    // Latitude is clamped to the Mercator edge so tan and 1/cos stay finite. u maps longitude
    // -180..180 to 0..1; v maps north to small values, so latitude 0 gives v = 0.5 and
    // kMaxLatitude gives v ≈ 0.
    const double lat = std::max(-kMaxLatitude, std::min(kMaxLatitude, latitude)) * kPi / 180.0;
    u = (longitude + 180.0) / 360.0;
    v = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / kPi) * 0.5;
}

// Exact inverse of Project for u and v in 0..1.
void IPhoneNativeMap::Unproject(double u, double v, double& latitude, double& longitude)
{
    longitude = u * 360.0 - 180.0;
    latitude = std::atan(std::sinh(kPi * (1.0 - 2.0 * v))) * 180.0 / kPi;
}

double IPhoneNativeMap::ViewWidth() const
{
    // 0 without a view, which makes ZoomForSpans fall back to kMaxZoom.
    return GetView() ? GetView()->Width() : 0.0;
}

double IPhoneNativeMap::ViewHeight() const
{
    return GetView() ? GetView()->Height() : 0.0;
}

void IPhoneNativeMap::Redraw()
{
    // Asks the view to redraw later; DrawPicture runs from the view's content drawer, not from
    // here.
    if (GetView())
    {
        GetView()->SetNeedsDisplay();
    }
}

void IPhoneNativeMap::SetCenter(double latitude, double longitude)
{
    // Non-finite input is ignored and the previous centre is kept.
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
    {
        return;
    }
    fLatitude = std::max(-kMaxLatitude, std::min(kMaxLatitude, latitude));
    // Longitudes wrap into -180..180.
    fLongitude = std::fmod(longitude + 180.0, 360.0);
    fLongitude = (fLongitude < 0.0 ? fLongitude + 360.0 : fLongitude) - 180.0;
    Redraw();
}

void IPhoneNativeMap::SetZoom(double zoom)
{
    if (std::isfinite(zoom))
    {
        // Non-finite zooms are ignored; finite ones are clamped to 0..kMaxZoom.
        fZoom = std::max(0.0, std::min(kMaxZoom, zoom));
        Redraw();
    }
}

void IPhoneNativeMap::SetRegion(double latitude, double longitude, double latitudeSpan, double longitudeSpan)
{
    // The centre is set first so ZoomForSpans uses the clamped latitude.
    SetCenter(latitude, longitude);
    SetZoom(ZoomForSpans(fLatitude, latitudeSpan, longitudeSpan));
}

// Picks the largest zoom at which both spans fit the view, capped at kMaxZoom. Example: a
// 320-point-wide view and a 0.01 degree longitude span give log2(320 * 360 / (256 * 0.01)) ≈
// 15.46. Zero spans or a zero view size leave that side unconstrained.
double IPhoneNativeMap::ZoomForSpans(double latitude, double latitudeSpan, double longitudeSpan) const
{
    latitude = std::max(-kMaxLatitude, std::min(kMaxLatitude, latitude));
    const double w = ViewWidth(), h = ViewHeight();
    double zoom = kMaxZoom;
    if (w > 0.0 && longitudeSpan > 0.0)
    {
        // The span covers longitudeSpan / 360 of a world 256 * 2^z wide.
        zoom = std::min(zoom, std::log2(w * 360.0 / (kTileSize * std::min(longitudeSpan, 360.0))));
    }
    if (h > 0.0 && latitudeSpan > 0.0)
    {
        double u, top, bottom;
        // The latitude span is measured in projected v because Mercator stretches latitudes away
        // from the equator; the longitude passed is irrelevant to v.
        Project(latitude + latitudeSpan * 0.5, 0.0, u, top);
        Project(latitude - latitudeSpan * 0.5, 0.0, u, bottom);
        const double dv = bottom - top;
        // Guards log2 against a non-positive height, as when both span edges clamp to the same
        // edge.
        if (dv > 0.0)
        {
            zoom = std::min(zoom, std::log2(h / (kTileSize * dv)));
        }
    }
    return zoom;
}

// Records start and target in world units and starts a 60 Hz timer if none runs. A second call
// during an animation restarts from the current position and reuses the timer.
void IPhoneNativeMap::AnimateTo(double latitude, double longitude, double zoom)
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || !std::isfinite(zoom))
    {
        return;
    }
    fToLatitude = latitude;
    fToLongitude = longitude;
    fToZoom = std::max(0.0, std::min(kMaxZoom, zoom));
    Project(fLatitude, fLongitude, fFromU, fFromV);
    Project(latitude, longitude, fToU, fToV);
    // The short way round the world.
    double du = fToU - fFromU;
    // Example: from u 0.95 to 0.05 gives du = -0.9, round gives -1, so du = 0.1. The target
    // becomes 1.05, and the move crosses the antimeridian eastward.
    du -= std::round(du);
    fToU = fFromU + du;
    fFromZoom = fZoom;
    fAnimationStart = KitClock::Now();
    if (!fAnimationTimer)
    {
        fAnimationTimer = KitRunLoop::Main().AddRepeatingTimer(1.0 / 60.0, [this]() { StepAnimation(); });
    }
}

void IPhoneNativeMap::StepAnimation()
{
    // Fraction of the animation's length that has elapsed.
    const double t = (KitClock::Now() - fAnimationStart) / kAnimationTime;
    if (t >= 1.0)
    {
        // The last step stops the timer and lands exactly on the unrounded targets.
        StopAnimation();
        SetCenter(fToLatitude, fToLongitude);
        SetZoom(fToZoom);
        return;
    }
    // The eased fraction; a negative t is clamped to 0.
    const double e = KitOverlay::EvaluateCurve(KitOverlay::kCurveEaseInOut, (float)std::max(0.0, t));
    const double u = fFromU + (fToU - fFromU) * e;
    const double v = fFromV + (fToV - fFromV) * e;
    double lat, lon;
    // u is wrapped back into 0..1, since the target may lie beyond 1 (1.05 becomes 0.05); v is
    // clamped.
    Unproject(u - std::floor(u), std::max(0.0, std::min(1.0, v)), lat, lon);
    SetCenter(lat, lon);
    // Zoom is interpolated linearly in levels, so the scale changes geometrically.
    SetZoom(fFromZoom + (fToZoom - fFromZoom) * e);
}

void IPhoneNativeMap::StopAnimation()
{
    // Safe to call with no timer running.
    if (fAnimationTimer)
    {
        KitRunLoop::Main().Cancel(fAnimationTimer);
        fAnimationTimer = 0;
    }
}

// The point's offset from the view centre, divided by the world's size in points, gives world
// units. At zoom 0 with a 256-point view, x = 256 lies 0.5 of the world east of the centre.
void IPhoneNativeMap::PointToCoordinate(double x, double y, double& latitude, double& longitude) const
{
    const double world = kTileSize * std::pow(2.0, fZoom);
    double cu, cv;
    Project(fLatitude, fLongitude, cu, cv);
    double u = cu + (x - ViewWidth() * 0.5) / world;
    // Points above or below the Mercator square map to its edge.
    const double v = std::max(0.0, std::min(1.0, cv + (y - ViewHeight() * 0.5) / world));
    // Wraps u into 0..1 so longitudes stay in -180..180.
    u -= std::floor(u);
    Unproject(u, v, latitude, longitude);
}

void IPhoneNativeMap::CoordinateToPoint(double latitude, double longitude, double& x, double& y) const
{
    const double world = kTileSize * std::pow(2.0, fZoom);
    double cu, cv, u, v;
    Project(fLatitude, fLongitude, cu, cv);
    Project(latitude, longitude, u, v);
    // The copy of the point nearest the centre, the world repeating sideways.
    double du = u - cu;
    // Example: centre u 0.98 and point u 0.02 give du = -0.96, rounded off to 0.04, so the point
    // is drawn just east of the centre rather than almost a world away.
    du -= std::round(du);
    x = ViewWidth() * 0.5 + du * world;
    y = ViewHeight() * 0.5 + (v - cv) * world;
}

// Drawing ---------------------------------------------------------------------

bool IPhoneNativeMap::DrawPicture(uint8_t* rgba, int width, int height, int stride)
{
    // Nothing is drawn for an empty buffer or a view without width.
    const double w = ViewWidth();
    if (width <= 0 || height <= 0 || w <= 0.0)
    {
        return false;
    }
    // For example, a 640-pixel buffer for a 320-point view gives 2.
    const double scale = width / w; // pixels per point
    // The background is tiles or a graticule, then markers, then the selected marker's callout
    // over everything.
    if (fTiles)
    {
        DrawTiles(rgba, width, height, stride, scale);
    }
    else
    {
        DrawGraticule(rgba, width, height, stride, scale);
    }
    DrawMarkers(rgba, width, height, stride, scale);
    DrawCallout(rgba, width, height, stride, scale);
    return true;
}

// Samples each pixel from the nearest texel of the tile at level floor(fZoom). The 1e-9 keeps a
// zoom computed as 2.9999999999 at level 3.
void IPhoneNativeMap::DrawTiles(uint8_t* rgba, int width, int height, int stride, double scale)
{
    const int z = std::max(0, std::min(kMaxTileZoom, (int)std::floor(fZoom + 1e-9)));
    const int n = 1 << z;
    const double world = kTileSize * std::pow(2.0, fZoom); // points
    // Points per world are 2^(fZoom - z) times the texels, a factor in [1, 2), so tiles are
    // enlarged by up to twice.
    const double texels = kTileSize * n;                    // texels across the world at z
    double cu, cv;
    Project(fLatitude, fLongitude, cu, cv);
    const double w = ViewWidth(), h = ViewHeight();
    static const uint8_t kOutside[4] = { 0xDD, 0xDD, 0xDD, 0xFF };
    for (int py = 0; py < height; ++py)
    {
        uint8_t* row = rgba + (size_t)py * stride;
        // v of the pixel row's centre.
        const double v = cv + ((py + 0.5) / scale - h * 0.5) / world;
        // Rows above or below the Mercator square are filled with the outside colour.
        if (v < 0.0 || v >= 1.0)
        {
            for (int px = 0; px < width; ++px)
            {
                std::memcpy(row + px * 4, kOutside, 4);
            }
            continue;
        }
        const double ty = v * texels;
        // The min keeps a v just under 1 from indexing tile n.
        const int tileY = std::min(n - 1, (int)(ty / kTileSize));
        const double inY = ty - tileY * kTileSize;
        // The looked-up tile is reused across the row while the tile column stays the same.
        int lastX = -1;
        int lastLevels = 0;
        const KitMapTiles::Tile* tile = nullptr;
        for (int px = 0; px < width; ++px)
        {
            double u = cu + ((px + 0.5) / scale - w * 0.5) / world;
            u -= std::floor(u);
            const double tx = u * texels;
            const int tileX = std::min(n - 1, (int)(tx / kTileSize));
            if (tileX != lastX)
            {
                lastX = tileX;
                // A tile still missing shows its nearest ancestor, enlarged.
                tile = nullptr;
                lastLevels = 0;
                // Tries up to four levels up, fewer near level 0. For example, at z = 5, missing
                // tile (10, 6) is followed by (5, 3) at level 4. lastLevels records how far up the
                // found tile is.
                for (int up = 0; up <= std::min(z, 4) && !tile; ++up)
                {
                    tile = fTiles->Get(z - up, tileX >> up, tileY >> up);
                    lastLevels = up;
                }
            }
            uint8_t* out = row + px * 4;
            if (!tile)
            {
                std::memcpy(out, kOutside, 4);
                continue;
            }
            // Position inside the (ancestor) tile, in its texels.
            const double span = kTileSize * (1 << lastLevels);
            // Example: lastLevels 1 and tileX 11 give an ancestor covering columns 10 and 11. ax =
            // tx - 10 * 256 then lies in 0..512 against a span of 512.
            const double ax = tx - (double)((tileX >> lastLevels) << lastLevels) * kTileSize;
            const double ay = inY + (double)(tileY - ((tileY >> lastLevels) << lastLevels)) * kTileSize;
            // Scaling by the tile's own width lets tiles of any pixel size fill the same area.
            const int sx = std::min(tile->width - 1, (int)(ax / span * tile->width));
            const int sy = std::min(tile->height - 1, (int)(ay / span * tile->height));
            const uint8_t* in = &tile->rgba[((size_t)sy * tile->width + sx) * 4];
            // The texel is composited over the outside colour, so transparent parts of a tile show
            // it.
            std::memcpy(out, kOutside, 4);
            Blend(out, in[0], in[1], in[2], in[3]);
        }
    }
}

// Background used when no tile source is configured: a plain fill with latitude and longitude
// lines.
void IPhoneNativeMap::DrawGraticule(uint8_t* rgba, int width, int height, int stride, double scale)
{
    static const uint8_t kLand[4] = { 0xEE, 0xEA, 0xDF, 0xFF };
    static const uint8_t kLine[4] = { 0x99, 0xA8, 0xBB, 0xFF };
    for (int py = 0; py < height; ++py)
    {
        for (int px = 0; px < width; ++px)
        {
            std::memcpy(rgba + (size_t)py * stride + px * 4, kLand, 4);
        }
    }
    // Lines at the roundest step that leaves them at least 48 points apart.
    static const double kSteps[] = { 30, 15, 10, 5, 2, 1, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.005, 0.002, 0.001,
                                     0.0005, 0.0002, 0.0001 };
    // Points per degree of longitude at this zoom; about 0.711 at zoom 0.
    const double pointsPerDegree = kTileSize * std::pow(2.0, fZoom) / 360.0;
    double step = kSteps[0];
    // Keeps the smallest step still at least 48 points apart. At zoom 10 (≈728 points per degree),
    // 0.1 gives 72.8 points and 0.05 gives 36.4, so the step is 0.1. At zoom 0 none qualify, and
    // the step stays 30.
    for (double s : kSteps)
    {
        if (s * pointsPerDegree >= 48.0)
        {
            step = s;
        }
    }
    double top, left, bottom, right;
    // Only the latitudes of the top-left and bottom-right corners are used, to bound the latitude
    // lines.
    PointToCoordinate(0.0, 0.0, top, left);
    PointToCoordinate(ViewWidth(), ViewHeight(), bottom, right);
    // Longitude lines run from a full view width of degrees left of the centre to one right,
    // aligned to step multiples.
    const double lonFrom = std::floor((fLongitude - ViewWidth() / pointsPerDegree) / step) * step;
    for (double lon = lonFrom; lon <= fLongitude + ViewWidth() / pointsPerDegree; lon += step)
    {
        double x, y;
        CoordinateToPoint(fLatitude, lon, x, y);
        // A one-pixel line centred on x.
        FillRect(rgba, width, height, stride, x * scale - 0.5, 0, x * scale + 0.5, height, kLine);
    }
    // Latitude lines are placed through CoordinateToPoint, so their spacing follows Mercator.
    for (double lat = std::floor(bottom / step) * step; lat <= top; lat += step)
    {
        double x, y;
        CoordinateToPoint(lat, fLongitude, x, y);
        FillRect(rgba, width, height, stride, 0, y * scale - 0.5, width, y * scale + 0.5, kLine);
    }
}

// Markers are drawn in insertion order, so later ones cover earlier ones; MarkerAt searches in
// reverse to match.
void IPhoneNativeMap::DrawMarkers(uint8_t* rgba, int width, int height, int stride, double scale)
{
    static const uint8_t kHead[4] = { 0xE0, 0x30, 0x30, 0xFF };
    static const uint8_t kStem[4] = { 0x80, 0x10, 0x10, 0xFF };
    static const uint8_t kUser[4] = { 0x20, 0x7A, 0xFF, 0xFF };
    static const uint8_t kRing[4] = { 0xFF, 0xFF, 0xFF, 0xFF };
    for (const Marker& marker : fMarkers)
    {
        double x, y;
        CoordinateToPoint(marker.latitude, marker.longitude, x, y);
        x *= scale;
        y *= scale;
        if (marker.image.empty())
        {
            // The stem is 2 points wide and rises 0.6 of the pin's height from the foot.
            FillRect(rgba, width, height, stride, x - scale, y - kPinHeight * 0.6 * scale, x + scale, y, kStem);
            // The head's centre sits a radius below kPinHeight, so the top of the head is exactly
            // kPinHeight above the coordinate.
            FillDisc(rgba, width, height, stride, x, y - (kPinHeight - kPinHeadRadius) * scale,
                     kPinHeadRadius * scale, kHead);
            continue;
        }
        // The image's bottom centre on the coordinate, a texel a point.
        const double left = x - marker.imageWidth * 0.5 * scale;
        const double top = y - marker.imageHeight * scale;
        const int x0 = std::max(0, (int)std::floor(left)), x1 = std::min(width, (int)std::ceil(x + marker.imageWidth * 0.5 * scale));
        const int y0 = std::max(0, (int)std::floor(top)), y1 = std::min(height, (int)std::ceil(y));
        for (int py = y0; py < y1; ++py)
        {
            // Source row from the pixel's centre; out-of-range rows from rounding are skipped.
            const int sy = (int)((py + 0.5 - top) / scale);
            if (sy < 0 || sy >= marker.imageHeight)
            {
                continue;
            }
            for (int px = x0; px < x1; ++px)
            {
                const int sx = (int)((px + 0.5 - left) / scale);
                if (sx < 0 || sx >= marker.imageWidth)
                {
                    continue;
                }
                const uint8_t* in = &marker.image[((size_t)sy * marker.imageWidth + sx) * 4];
                Blend(rgba + (size_t)py * stride + px * 4, in[0], in[1], in[2], in[3]);
            }
        }
    }
    // The user's dot, only when shown and a report has arrived: a 6-point disc over an 8-point
    // disc.
    if (fShowsUserLocation && fHasLocation)
    {
        double x, y;
        CoordinateToPoint(fLocation.latitude, fLocation.longitude, x, y);
        FillDisc(rgba, width, height, stride, x * scale, y * scale, 8.0 * scale, kRing);
        FillDisc(rgba, width, height, stride, x * scale, y * scale, 6.0 * scale, kUser);
    }
}

// Filled by LayOutCallout. DrawCallout uses it at picture scale; Tap uses it at scale 1 for its
// hit test.
struct IPhoneNativeMap::Callout
{
    // The bubble, and the tip of the arrow under it (the top of the
    // marker), in view points.
    double left, top, right, bottom;
    double tipX, tipY;
    // Fonts at the picture's pixel size; the text's heights in points.
    std::shared_ptr<KitFont> titleFont, subtitleFont;
    double titleHeight, subtitleHeight;
};

// Id 0 is reserved for "none". A linear search that returns a pointer into fMarkers, valid until
// the vector changes.
const IPhoneNativeMap::Marker* IPhoneNativeMap::FindMarker(int id) const
{
    if (0 == id)
    {
        return nullptr;
    }
    for (const Marker& marker : fMarkers)
    {
        if (marker.id == id)
        {
            return &marker;
        }
    }
    return nullptr;
}

// Redraws only when the old or new id names an existing marker, since only then can a callout
// appear or vanish.
void IPhoneNativeMap::Select(int id)
{
    if (id != fSelected)
    {
        const bool shown = FindMarker(fSelected) || FindMarker(id);
        fSelected = id;
        if (shown)
        {
            Redraw();
        }
    }
}

// Returns false for a marker with neither title nor subtitle, which gets no callout. Text is
// measured in pixels at the given scale and converted back to points. The width limit is min(260,
// view width - 8), but never below 17.
bool IPhoneNativeMap::LayOutCallout(const Marker& marker, double scale, Callout& callout) const
{
    if (marker.title.empty() && marker.subtitle.empty())
    {
        return false;
    }
    const double viewWidth = ViewWidth();
    const double maxWidth = std::max(2.0 * kCalloutPadding + 1.0,
                                     std::min(kCalloutMaxWidth, viewWidth - 2.0 * kCalloutMargin));
    const float px = (float)scale;
    // Height is effectively unbounded so text wraps only by width.
    const KitTextLayout::Size room = { (float)((maxWidth - 2.0 * kCalloutPadding) * scale), 1e6f };
    double textWidth = 0.0;
    callout.titleHeight = callout.subtitleHeight = 0.0;
    if (!marker.title.empty())
    {
        callout.titleFont = KitFont::BoldSystemFontOfSize(kCalloutTitleSize * px);
        const KitTextLayout::Size size = KitTextLayout::SizeWithFont(marker.title.c_str(), *callout.titleFont, room);
        textWidth = std::max(textWidth, size.width / scale);
        callout.titleHeight = size.height / scale;
    }
    if (!marker.subtitle.empty())
    {
        callout.subtitleFont = KitFont::SystemFontOfSize(kCalloutSubtitleSize * px);
        const KitTextLayout::Size size =
            KitTextLayout::SizeWithFont(marker.subtitle.c_str(), *callout.subtitleFont, room);
        textWidth = std::max(textWidth, size.width / scale);
        callout.subtitleHeight = size.height / scale;
    }
    // Example: text 100 points wide gives a 116-point bubble; wider text is held to maxWidth.
    const double width = std::min(maxWidth, std::ceil(textWidth) + 2.0 * kCalloutPadding);
    const double height = 2.0 * kCalloutPadding + callout.titleHeight + callout.subtitleHeight
                          + (callout.titleHeight > 0.0 && callout.subtitleHeight > 0.0 ? kCalloutGap : 0.0);
    double x, y;
    CoordinateToPoint(marker.latitude, marker.longitude, x, y);
    callout.tipX = x;
    // The tip sits on the top of the pin or of the marker image.
    callout.tipY = y - (marker.image.empty() ? kPinHeight : (double)marker.imageHeight);
    callout.bottom = callout.tipY - kCalloutArrow;
    callout.top = callout.bottom - height;
    // Centred over the marker, moved sideways to stay inside the view.
    double left = x - width * 0.5;
    // Example: a 320-point view, a 116-point bubble and x = 300 give left 242, pulled to 320 - 4 -
    // 116 = 200. In a view narrower than the bubble plus margins, the max wins and left = 4.
    left = std::min(left, viewWidth - kCalloutMargin - width);
    left = std::max(left, kCalloutMargin);
    callout.left = left;
    callout.right = left + width;
    return true;
}

void IPhoneNativeMap::DrawCallout(uint8_t* rgba, int width, int height, int stride, double scale)
{
    const Marker* marker = FindMarker(fSelected);
    Callout callout;
    if (!marker || !LayOutCallout(*marker, scale, callout))
    {
        return;
    }
    static const uint8_t kBubble[4] = { 0xFF, 0xFF, 0xFF, 0xFF };
    static const uint8_t kEdge[4] = { 0xB4, 0xB4, 0xB8, 0xFF };
    static const uint8_t kTitle[3] = { 0x00, 0x00, 0x00 };
    static const uint8_t kSubtitle[3] = { 0x6E, 0x6E, 0x73 };
    // The border is about one point thick, never under one pixel.
    const double edge = std::max(1.0, std::round(scale));
    const double left = callout.left * scale, top = callout.top * scale;
    const double right = callout.right * scale, bottom = callout.bottom * scale;
    // A rectangle enlarged by the border is drawn first, and the bubble over it leaves only a
    // ring.
    FillRect(rgba, width, height, stride, left - edge, top - edge, right + edge, bottom + edge, kEdge);
    FillRect(rgba, width, height, stride, left, top, right, bottom, kBubble);
    // The arrow: rows narrowing down to the tip, its edge one pixel wider.
    const double tipX = std::max(left + kCalloutArrow * scale, std::min(right - kCalloutArrow * scale,
                                                                        callout.tipX * scale));
    const int arrowRows = (int)std::ceil(kCalloutArrow * scale);
    for (int row = 0; row < arrowRows; ++row)
    {
        // The half-width shrinks row by row. At scale 2 there are 16 rows: the first has half 15.5
        // and the last 0.5 pixels.
        const double half = kCalloutArrow * scale * (1.0 - (row + 0.5) / arrowRows);
        const double y0 = bottom + row, y1 = y0 + 1.0;
        FillRect(rgba, width, height, stride, tipX - half - edge, y0, tipX + half + edge, y1, kEdge);
        FillRect(rgba, width, height, stride, tipX - half, y0, tipX + half, y1, kBubble);
    }

    // The text through the host's text layout, centred, onto a coverage
    // canvas of the bubble's size.
    const int cw = (int)std::ceil(right - left), ch = (int)std::ceil(bottom - top);
    if (cw <= 0 || ch <= 0)
    {
        return;
    }
    std::vector<uint8_t> coverage((size_t)cw * ch);
    const KitTextLayout::Canvas canvas = { coverage.data(), (uint32_t)cw, (uint32_t)ch, (uint32_t)cw };
    const float pad = (float)(kCalloutPadding * scale);
    const float textWidth = (float)cw - 2.f * pad;
    const int ox = (int)std::floor(left), oy = (int)std::floor(top);
    // Blends the colour using coverage as alpha, skipping pixels outside the picture.
    const auto paint = [&](const uint8_t color[3]) {
        for (int y = 0; y < ch; ++y)
        {
            const int py = oy + y;
            if (py < 0 || py >= height)
            {
                continue;
            }
            for (int x = 0; x < cw; ++x)
            {
                const int px = ox + x;
                const uint8_t a = coverage[(size_t)y * cw + x];
                if (a && px >= 0 && px < width)
                {
                    Blend(rgba + (size_t)py * stride + (size_t)px * 4, color[0], color[1], color[2], a);
                }
            }
        }
    };
    float y = pad;
    if (callout.titleFont)
    {
        const float h = (float)(callout.titleHeight * scale);
        KitTextLayout::DrawInRect(marker->title.c_str(), *callout.titleFont, pad, y, textWidth, h,
                                  KitTextLayout::kCenter, canvas);
        paint(kTitle);
        // The subtitle starts below the title plus the gap.
        y += h + (float)(kCalloutGap * scale);
    }
    if (callout.subtitleFont)
    {
        // Cleared so the title's coverage is not painted again in the subtitle's colour.
        std::fill(coverage.begin(), coverage.end(), 0);
        KitTextLayout::DrawInRect(marker->subtitle.c_str(), *callout.subtitleFont, pad, y, textWidth,
                                  (float)(callout.subtitleHeight * scale), KitTextLayout::kCenter, canvas);
        paint(kSubtitle);
    }
}

// Touches ---------------------------------------------------------------------

bool IPhoneNativeMap::ToViewPoint(float x, float y, double& vx, double& vy) const
{
    const KitOverlay* view = GetView();
    if (!view)
    {
        return false;
    }
    const float* t = view->GetTransform();
    // x' = a*x + c*y, y' = b*x + d*y about the centre.
    const double det = (double)t[0] * t[3] - (double)t[2] * t[1];
    if (std::fabs(det) < 1e-9)
    {
        return false;
    }
    const double dx = x - view->CenterX(), dy = y - view->CenterY();
    // Inverse of [a c; b d] applied to the offset from the centre. With a = d = 2, an offset of 10
    // maps to 5 points from the view's centre.
    vx = (t[3] * dx - t[2] * dy) / det + view->Width() * 0.5;
    vy = (-t[1] * dx + t[0] * dy) / det + view->Height() * 0.5;
    return true;
}

// Returns an index into fMarkers, not an id, or -1. A pin's box is 9 points either side of the
// foot; an image's is its width. Both reach up their height and 1 point below the foot.
int IPhoneNativeMap::MarkerAt(double vx, double vy) const
{
    // The topmost (last drawn) marker under the point.
    for (size_t i = fMarkers.size(); i-- > 0;)
    {
        const Marker& marker = fMarkers[i];
        double x, y;
        CoordinateToPoint(marker.latitude, marker.longitude, x, y);
        const double halfWidth = marker.image.empty() ? kPinHeadRadius + 2.0 : marker.imageWidth * 0.5;
        const double tall = marker.image.empty() ? kPinHeight : marker.imageHeight;
        if (vx >= x - halfWidth && vx <= x + halfWidth && vy >= y - tall && vy <= y + 1.0)
        {
            return (int)i;
        }
    }
    return -1;
}

// Tracks each finger by id. Phase 0 begins, 1 and 2 move, 3 ends, and anything else cancels. The
// first two fingers in fFingers form the pinch pair.
void IPhoneNativeMap::FingerOnView(uintptr_t finger, int phase, float x, float y)
{
    double vx, vy;
    if (!ToViewPoint(x, y, vx, vy))
    {
        return;
    }
    auto it = std::find_if(fFingers.begin(), fFingers.end(), [finger](const Finger& f) { return f.id == finger; });
    // Any new finger halts a running animation.
    if (0 == phase)
    {
        // A finger stops a move where it is.
        StopAnimation();
    }
    switch (phase)
    {
        case 0: // began
            // A repeated begin for a tracked finger is ignored.
            if (it != fFingers.end())
            {
                break;
            }
            // Only the first finger records the start point that tap slop and panning use.
            if (fFingers.empty())
            {
                fMoved = false;
                fDownX = fLastX = vx;
                fDownY = fLastY = vy;
            }
            fFingers.push_back(Finger{ finger, vx, vy });
            // The second finger starts a pinch; further fingers are tracked but only take part
            // when a pinch finger lifts.
            if (2 == fFingers.size())
            {
                // Two fingers make no tap, whatever follows.
                fMoved = true;
                fLastTapTime = -1.0;
                StartPinch();
            }
            break;
        case 1: // moved
        case 2:
        {
            if (it == fFingers.end())
            {
                break;
            }
            // Decided before the update, from the finger's place in the list.
            const bool pinching = fFingers.size() >= 2 && it - fFingers.begin() < 2;
            it->x = vx;
            it->y = vy;
            if (pinching)
            {
                FollowPinch();
                break;
            }
            if (fFingers.size() > 1)
            {
                break; // a third finger does nothing
            }
            // Once a finger has gone more than 8 points from where it went down, the gesture stays
            // a pan until a new first finger.
            if (std::hypot(vx - fDownX, vy - fDownY) > kTapSlop)
            {
                fMoved = true;
            }
            if (fMoved && fScrollEnabled)
            {
                // The point under the finger stays under it.
                double u, v;
                // The world point under the previous position is placed under the new one, so the
                // map follows the finger exactly.
                PointToWorld(fLastX, fLastY, u, v);
                PlaceWorldAt(u, v, vx, vy);
            }
            fLastX = vx;
            fLastY = vy;
            break;
        }
        case 3: // ended
        default: // cancelled
        {
            if (it == fFingers.end())
            {
                break;
            }
            const bool pinchFinger = fFingers.size() >= 2 && it - fFingers.begin() < 2;
            // Erasing shifts later fingers forward, so a third finger becomes the second.
            fFingers.erase(it);
            if (pinchFinger && fFingers.size() >= 2)
            {
                // A third finger takes the lifted one's place.
                StartPinch();
            }
            else if (1 == fFingers.size())
            {
                // The finger left pans on from where it is.
                fLastX = fFingers.front().x;
                fLastY = fFingers.front().y;
            }
            else if (fFingers.empty() && 3 == phase && !fMoved)
            {
                Tap(vx, vy);
            }
            break;
        }
    }
}

// A double tap is a second tap within kDoubleTapTime and 16 points of the first. Clearing the last
// tap time afterwards makes a third tap start a new pair.
void IPhoneNativeMap::Tap(double vx, double vy)
{
    const double now = KitClock::Now();
    const bool doubleTap = fLastTapTime >= 0.0 && now - fLastTapTime <= kDoubleTapTime
                           && std::hypot(vx - fLastTapX, vy - fLastTapY) <= 2.0 * kTapSlop;
    fLastTapTime = doubleTap ? -1.0 : now;
    fLastTapX = vx;
    fLastTapY = vy;
    if (doubleTap)
    {
        if (fZoomEnabled)
        {
            // Zooms one level in about the centre. The double tap is consumed even when zoom is
            // disabled.
            SetZoom(fZoom + 1.0);
        }
        return;
    }
    // The open callout is in front of everything: a tap on it keeps it.
    if (const Marker* selected = FindMarker(fSelected))
    {
        Callout callout;
        // Laid out at scale 1, so the bubble is in view points like the tap. The area includes the
        // arrow below the bubble.
        if (LayOutCallout(*selected, 1.0, callout) && vx >= callout.left && vx <= callout.right
            && vy >= callout.top && vy <= callout.bottom + kCalloutArrow)
        {
            return;
        }
    }
    const int index = MarkerAt(vx, vy);
    if (index >= 0)
    {
        // Copied: a listener may remove the marker.
        const Marker& marker = fMarkers[(size_t)index];
        // The listener and event are taken before Select and dispatch, since a listener may remove
        // the marker and invalidate the reference.
        std::shared_ptr<LuaResource> listener = marker.listener;
        const MapMarkerEvent event(marker.id, marker.latitude, marker.longitude);
        Select(marker.id);
        if (listener)
        {
            listener->DispatchEvent(event);
        }
        return;
    }
    // A tap on empty map closes any callout and sends a location event to this object's own
    // listeners.
    Select(0);
    double lat, lon;
    PointToCoordinate(vx, vy, lat, lon);
    DispatchEventWithTarget(MapLocationEvent(lat, lon));
}

// Records the baseline for FollowPinch: finger distance (at least 1, so the ratio never divides by
// 0), the zoom, the midpoint, and the world point under the midpoint.
void IPhoneNativeMap::StartPinch()
{
    const Finger& a = fFingers[0];
    const Finger& b = fFingers[1];
    fPinchDistance = std::max(1.0, std::hypot(b.x - a.x, b.y - a.y));
    fPinchZoom = fZoom;
    fPinchX = (a.x + b.x) * 0.5;
    fPinchY = (a.y + b.y) * 0.5;
    PointToWorld(fPinchX, fPinchY, fPinchU, fPinchV);
}

void IPhoneNativeMap::FollowPinch()
{
    const Finger& a = fFingers[0];
    const Finger& b = fFingers[1];
    if (fZoomEnabled)
    {
        const double distance = std::max(1.0, std::hypot(b.x - a.x, b.y - a.y));
        // Example: fingers going from 100 to 200 points apart add log2(2) = 1 level.
        SetZoom(fPinchZoom + std::log2(distance / fPinchDistance));
    }
    // The point that was under the fingers' middle goes where the middle
    // is now (stays where it was when the map does not scroll).
    if (fScrollEnabled)
    {
        // Runs even when zoom is disabled, so two fingers can still pan.
        PlaceWorldAt(fPinchU, fPinchV, (a.x + b.x) * 0.5, (a.y + b.y) * 0.5);
    }
    else
    {
        PlaceWorldAt(fPinchU, fPinchV, fPinchX, fPinchY);
    }
}

// Like PointToCoordinate but in unwrapped, unclamped world units, which PlaceWorldAt can take
// back.
void IPhoneNativeMap::PointToWorld(double x, double y, double& u, double& v) const
{
    const double world = kTileSize * std::pow(2.0, fZoom);
    double cu, cv;
    Project(fLatitude, fLongitude, cu, cv);
    u = cu + (x - ViewWidth() * 0.5) / world;
    v = cv + (y - ViewHeight() * 0.5) / world;
}

// Chooses the centre that puts world point (u, v) at view point (x, y) at the current zoom, so
// callers change zoom first. u is wrapped and v clamped to the world.
void IPhoneNativeMap::PlaceWorldAt(double u, double v, double x, double y)
{
    const double world = kTileSize * std::pow(2.0, fZoom);
    const double cu = u - (x - ViewWidth() * 0.5) / world;
    const double cv = std::max(0.0, std::min(1.0, v - (y - ViewHeight() * 0.5) / world));
    double lat, lon;
    Unproject(cu - std::floor(cu), cv, lat, lon);
    SetCenter(lat, lon);
}

// Half a level per notch; 2 notches zoom in one level, and negative notches zoom out.
void IPhoneNativeMap::WheelOnView(float x, float y, float notches)
{
    double vx, vy;
    if (!fZoomEnabled || !ToViewPoint(x, y, vx, vy))
    {
        return;
    }
    StopAnimation();
    // The world's point under the pointer stays under it at the new zoom.
    double u, v;
    // The world point is taken before the zoom changes and placed after it.
    PointToWorld(vx, vy, u, v);
    SetZoom(fZoom + 0.5 * notches);
    PlaceWorldAt(u, v, vx, vy);
}

// Location ----------------------------------------------------------------------

bool IPhoneNativeMap::LocationAuthorized()
{
    const KitLocationManager& manager = KitLocationManager::Shared();
    return manager.HasLocationSource() && KitLocationManager::kAuthorized == manager.GetAuthorization();
}

// Any report clears an earlier denial. While waiting for permission, the dot's visibility follows
// what the game last asked for.
void IPhoneNativeMap::LocationDidUpdate(const KitLocation& location)
{
    fLocation = location;
    fHasLocation = true;
    fLocationDenied = false;
    if (fAwaitingAuthorization)
    {
        // The user allowed it.
        fAwaitingAuthorization = false;
        fShowsUserLocation = fTrackUserLocationAfterAuthorization;
    }
    Redraw();
}

// Code 1 marks the location denied and ends the wait; other codes leave state unchanged.
void IPhoneNativeMap::LocationDidFail(int code)
{
    if (1 == code)
    {
        fLocationDenied = true;
        fAwaitingAuthorization = false;
    }
}

// Turning on always starts observing, even after a denial. The dot's visibility changes at once
// only when authorised; otherwise the request is kept for LocationDidUpdate. Turning off stops the
// observer.
void IPhoneNativeMap::SetUpdatingLocation(bool updating)
{
    if (updating)
    {
        // Asks for the location (again, after a denial too); the user's
        // location shows only once its use is authorised.
        Observe(true);
        fAwaitingAuthorization = !LocationAuthorized();
    }
    if (LocationAuthorized())
    {
        fShowsUserLocation = updating;
    }
    fTrackUserLocationAfterAuthorization = updating;
    if (!updating)
    {
        Observe(false);
    }
    Redraw();
}

// Does nothing when already in the requested state. Adding an observer while unauthorised marks
// the map as waiting for permission.
void IPhoneNativeMap::Observe(bool observe)
{
    ZolvinSystemResourceManager& sensors = ZolvinSystemResourceManager::SharedInstance();
    if (observe && !fLocationObserver)
    {
        fAwaitingAuthorization = !LocationAuthorized();
        fLocationObserver = std::make_shared<MapLocationObserver>(*this);
        sensors.AddObserver(fLocationObserver, ZolvinSystemResourceManager::LocationKey());
    }
    else if (!observe && fLocationObserver)
    {
        sensors.RemoveObserver(fLocationObserver.get(), ZolvinSystemResourceManager::LocationKey());
        fLocationObserver.reset();
        fAwaitingAuthorization = false;
    }
}

// Lua -----------------------------------------------------------------------------

int IPhoneNativeMap::ValueForKey(lua_State* L, const char* key) const
{
    if (!key)
    {
        return 0;
    }
    if (0 == std::strcmp(key, "mapType"))
    {
        // Any out-of-range index reads as "standard".
        lua_pushstring(L, kMapTypes[fMapType >= 0 && fMapType <= 2 ? fMapType : 0]);
        return 1;
    }
    if (0 == std::strcmp(key, "isZoomEnabled"))
    {
        lua_pushboolean(L, fZoomEnabled);
        return 1;
    }
    if (0 == std::strcmp(key, "isScrollEnabled"))
    {
        lua_pushboolean(L, fScrollEnabled);
        return 1;
    }
    if (0 == std::strcmp(key, "isLocationUpdating"))
    {
        // Reports whether the user's dot is shown, not whether the sensor is observed.
        lua_pushboolean(L, fShowsUserLocation);
        return 1;
    }
    if (0 == std::strcmp(key, "isLocationVisible"))
    {
        bool visible = false;
        if (fShowsUserLocation && fHasLocation)
        {
            double x, y;
            CoordinateToPoint(fLocation.latitude, fLocation.longitude, x, y);
            // True when the user's point lies within the view's bounds, edges included.
            visible = x >= 0.0 && y >= 0.0 && x <= ViewWidth() && y <= ViewHeight();
        }
        lua_pushboolean(L, visible);
        return 1;
    }
    static const struct
    {
        const char* name;
        lua_CFunction function;
    } kMethods[] = {
        { "getUserLocation", KEL_LUA_CHECKED(getUserLocation) }, { "setRegion", KEL_LUA_CHECKED(setRegion) },
        { "setCenter", KEL_LUA_CHECKED(setCenter) },             { "requestLocation", KEL_LUA_CHECKED(requestLocation) },
        { "getAddressLocation", KEL_LUA_CHECKED(getAddressLocation) }, { "addMarker", KEL_LUA_CHECKED(addMarker) },
        { "removeMarker", KEL_LUA_CHECKED(removeMarker) },       { "removeAllMarkers", KEL_LUA_CHECKED(removeAllMarkers) },
        { "nearestAddress", KEL_LUA_CHECKED(nearestAddress) },
    };
    for (const auto& method : kMethods)
    {
        if (0 == std::strcmp(key, method.name))
        {
            lua_pushcfunction(L, method.function);
            return 1;
        }
    }
    return Super::ValueForKey(L, key);
}

// Known keys return true whether or not the value was usable; others go to the base class.
bool IPhoneNativeMap::SetValueForKey(lua_State* L, const char* key, int valueIndex)
{
    if (!key)
    {
        return false;
    }
    if (0 == std::strcmp(key, "mapType"))
    {
        if (LUA_TSTRING == lua_type(L, valueIndex))
        {
            const char* name = lua_tostring(L, valueIndex);
            // Unknown names select index 0; a non-string value changes nothing but is still
            // consumed.
            fMapType = 0 == std::strcmp(name, "satellite") ? 1 : 0 == std::strcmp(name, "hybrid") ? 2 : 0;
            Redraw();
        }
        return true;
    }
    if (0 == std::strcmp(key, "isZoomEnabled"))
    {
        // Any Lua value counts by its truthiness.
        fZoomEnabled = lua_toboolean(L, valueIndex) != 0;
        return true;
    }
    if (0 == std::strcmp(key, "isScrollEnabled"))
    {
        fScrollEnabled = lua_toboolean(L, valueIndex) != 0;
        return true;
    }
    if (0 == std::strcmp(key, "isLocationUpdating"))
    {
        SetUpdatingLocation(lua_toboolean(L, valueIndex) != 0);
        return true;
    }
    if (0 == std::strcmp(key, "isLocationVisible"))
    {
        // The assignment is accepted and dropped.
        return true; // read-only
    }
    return Super::SetValueForKey(L, key, valueIndex);
}

// Argument 1 must be a native object with the map proxy table; the cast gives null for any other
// class.
IPhoneNativeMap* IPhoneNativeMap::ToMap(lua_State* L)
{
    return dynamic_cast<IPhoneNativeMap*>(
        PlatformDisplayObject::ToNativeObject(L, 1, &PlatformDisplayObject::GetMapViewObjectProxyVTable()));
}

// Always returns one table once the map is found. Failures fill errorCode and errorMessage in
// order: no location source, denied, then nothing known yet.
int IPhoneNativeMap::getUserLocation(lua_State* L)
{
    IPhoneNativeMap* map = ToMap(L);
    if (!map)
    {
        return 0;
    }
    lua_createtable(L, 0, 8);
    const auto error = [L](int code, const char* message) {
        lua_pushinteger(L, code);
        lua_setfield(L, -2, "errorCode");
        lua_pushstring(L, message);
        lua_setfield(L, -2, "errorMessage");
        return 1;
    };
    if (!KitLocationManager::Shared().HasLocationSource())
    {
        return error(-1, "Location services are disabled.");
    }
    if (map->fLocationDenied)
    {
        return error(2, "Location is denied by user.");
    }
    if (!map->fHasLocation)
    {
        // Nothing known yet: the sensor starts and a later call answers.
        map->Observe(true);
        return error(0, "Pending user authorization.");
    }
    const KitLocation& l = map->fLocation;
    const struct
    {
        const char* name;
        double value;
    } fields[] = { { "latitude", l.latitude }, { "longitude", l.longitude }, { "altitude", l.altitude },
                   { "accuracy", l.horizontalAccuracy }, { "speed", l.speed }, { "time", l.timestamp } };
    for (const auto& field : fields)
    {
        // Each field goes through Single, as coordinates do elsewhere.
        lua_pushnumber(L, Single(field.value));
        lua_setfield(L, -2, field.name);
    }
    // isUpdating means the map currently observes the sensor.
    lua_pushboolean(L, nullptr != map->fLocationObserver);
    lua_setfield(L, -2, "isUpdating");
    return 1;
}

// Arguments: latitude, longitude, the two spans (checked as sizes), and an optional animate flag
// as argument 6.
int IPhoneNativeMap::setRegion(lua_State* L)
{
    IPhoneNativeMap* map = ToMap(L);
    if (map)
    {
        const double lat = CheckCoordinate(L, 2), lon = CheckCoordinate(L, 3);
        const double latSpan = Single(LuaArgs::CheckNumber(L, 4, LuaArgs::kSize));
        const double lonSpan = Single(LuaArgs::CheckNumber(L, 5, LuaArgs::kSize));
        if (lua_toboolean(L, 6))
        {
            // The target zoom is fitted at the target latitude before animating.
            map->AnimateTo(lat, lon, map->ZoomForSpans(lat, latSpan, lonSpan));
        }
        else
        {
            // Cancels a running animation so its next step does not override the new region.
            map->StopAnimation();
            map->SetRegion(lat, lon, latSpan, lonSpan);
        }
    }
    return 0;
}

int IPhoneNativeMap::setCenter(lua_State* L)
{
    IPhoneNativeMap* map = ToMap(L);
    if (map)
    {
        const double lat = CheckCoordinate(L, 2), lon = CheckCoordinate(L, 3);
        if (lua_toboolean(L, 4))
        {
            // The animation keeps the current zoom.
            map->AnimateTo(lat, lon, map->fZoom);
        }
        else
        {
            map->StopAnimation();
            map->SetCenter(lat, lon);
        }
    }
    return 0;
}

int IPhoneNativeMap::requestLocation(lua_State* L)
{
    IPhoneNativeMap* map = ToMap(L);
    if (!map)
    {
        return 0;
    }
    // Copied, so the callback can still use it after this call returns.
    const std::string address = LuaArgs::CheckString(L, 2);
    if (!Lua::IsListener(L, 3, MapLocationEvent::kName))
    {
        LuaArgs::ArgError(L, 3, "A function, or an object able to respond to %s, is expected",
                          MapLocationEvent::kName);
    }
    // Kept alive by the callback's copy until the answer is dispatched.
    std::shared_ptr<LuaResource> listener(new LuaResource(HandleOf(L), 3));
    // Only the listener and address are captured, not the map; the result becomes a success or
    // error MapLocationEvent.
    map->fGeocoder->Search(address, [listener, address](const KitGeocoder::Place& place) {
        if (place.failed)
        {
            listener->DispatchEvent(MapLocationEvent(place.error.c_str(), place.errorCode, address.c_str(),
                                                     MapLocationEvent::kRequestType));
        }
        else
        {
            listener->DispatchEvent(MapLocationEvent(address.c_str(), place.latitude, place.longitude));
        }
    });
    return 0;
}

// Blocks for up to kGeocodeWait and returns latitude and longitude, or 0, 0 when the lookup
// failed.
int IPhoneNativeMap::getAddressLocation(lua_State* L)
{
    IPhoneNativeMap* map = ToMap(L);
    if (!map)
    {
        return 0;
    }
    const std::string address = LuaArgs::CheckString(L, 2);
    LuaArgs::Warning(L, "getAddressLocation is deprecated. Use requestLocation instead.");
    const KitGeocoder::Place place = map->fGeocoder->SearchAndWait(address, kGeocodeWait);
    lua_pushnumber(L, place.failed ? 0.0 : place.latitude);
    lua_pushnumber(L, place.failed ? 0.0 : place.longitude);
    return 2;
}

// Arguments: latitude, longitude, and an optional options table with title, subtitle, listener and
// imageFile. Returns the new id, or nil and a message when an image was named but could not be
// used.
int IPhoneNativeMap::addMarker(lua_State* L)
{
    IPhoneNativeMap* map = ToMap(L);
    if (!map)
    {
        return 0;
    }
    Marker marker;
    marker.latitude = CheckCoordinate(L, 2);
    marker.longitude = CheckCoordinate(L, 3);
    // The id is used up even when the marker cannot be made.
    marker.id = map->fNextMarkerId++;
    if (lua_istable(L, 4))
    {
        lua_getfield(L, 4, "title");
        // lua_isstring also accepts numbers, which lua_tostring converts.
        if (lua_isstring(L, -1))
        {
            marker.title = lua_tostring(L, -1);
        }
        lua_getfield(L, 4, "subtitle");
        if (lua_isstring(L, -1))
        {
            marker.subtitle = lua_tostring(L, -1);
        }
        // Pops the title and subtitle values together.
        lua_pop(L, 2);
        lua_getfield(L, 4, "listener");
        if (Lua::IsListener(L, -1, MapMarkerEvent::kName))
        {
            // The listener sits on the stack top, so the LuaResource is made from that index
            // before it is popped.
            marker.listener.reset(new LuaResource(HandleOf(L), lua_gettop(L)));
        }
        lua_pop(L, 1);

        std::string fileName;
        int directory = MPlatform::kResourceDir;
        lua_getfield(L, 4, "imageFile");
        if (LUA_TSTRING == lua_type(L, -1))
        {
            fileName = lua_tostring(L, -1);
        }
        else if (lua_istable(L, -1))
        {
            lua_getfield(L, -1, "filename");
            if (LUA_TSTRING == lua_type(L, -1))
            {
                fileName = lua_tostring(L, -1);
            }
            lua_getfield(L, -2, "baseDir");
            // A light-userdata baseDir is turned into a directory; anything else means the
            // resource directory.
            directory = lua_islightuserdata(L, -1) ? LuaLibSystem::ToDirectoryOrDefault(L, lua_gettop(L), -1)
                                                   : (int)MPlatform::kResourceDir;
            // Pops filename and baseDir; the next pop removes imageFile itself.
            lua_pop(L, 2);
        }
        lua_pop(L, 1);
        if (!fileName.empty())
        {
            String path;
            const Display* display = map->GetDisplay();
            // The display's image lookup is tried first. Failing that, the platform path is looked
            // up with a file-exists test, for non-negative directories only.
            if (directory < 0 || !display || !display->GetImageFilename(fileName.c_str(), directory, path))
            {
                path.Set(nullptr);
                if (directory >= 0)
                {
                    LuaContext::GetRuntime(L)->GetPlatform().PathForFile(fileName.c_str(), directory,
                                                                        MPlatform::kTestFileExists, path);
                }
            }
            std::shared_ptr<KitImage> image;
            if (path.GetString() && *path.GetString())
            {
                image = KitImage::CreateWithContentsOfFile(path.GetString());
            }
            // Each side must be 1..4096 pixels, so the RGBA copy holds at most 4096 * 4096 * 4
            // bytes.
            if (image && image->Width() > 0 && image->Height() > 0 && image->Width() <= 4096 && image->Height() <= 4096)
            {
                marker.imageWidth = (int)image->Width();
                marker.imageHeight = (int)image->Height();
                marker.image.resize((size_t)marker.imageWidth * marker.imageHeight * 4);
                if (!image->DecodeRGBA(marker.image.data()))
                {
                    marker.image.clear();
                }
            }
            // No marker is added; the id taken above stays unused.
            if (marker.image.empty())
            {
                LuaArgs::ErrorLine(L, "%s", kBadImage);
                lua_pushnil(L);
                lua_pushstring(L, kBadImage);
                return 2;
            }
        }
    }
    const int id = marker.id;
    // Appended last, so the new marker is drawn on top and found first by MarkerAt.
    map->fMarkers.push_back(std::move(marker));
    map->Redraw();
    lua_pushinteger(L, id);
    return 1;
}

// The id is read from the last argument, whatever the count; a non-number there does nothing.
int IPhoneNativeMap::removeMarker(lua_State* L)
{
    IPhoneNativeMap* map = ToMap(L);
    const int last = lua_gettop(L);
    if (!map || LUA_TNUMBER != lua_type(L, last))
    {
        return 0;
    }
    const double value = lua_tonumber(L, last);
    // A NaN or an infinity names no marker (truncating it is undefined).
    if (!std::isfinite(value) || std::fabs(value) > 2147483647.0)
    {
        return 0;
    }
    // Truncates toward zero, so 3.7 names marker 3.
    const int id = (int)value;
    for (auto it = map->fMarkers.begin(); it != map->fMarkers.end(); ++it)
    {
        if (it->id == id)
        {
            // Its callout goes with it.
            if (map->fSelected == id)
            {
                map->fSelected = 0;
            }
            // Ids come from an increasing counter, so at most one marker matches.
            map->fMarkers.erase(it);
            map->Redraw();
            break;
        }
    }
    return 0;
}

int IPhoneNativeMap::removeAllMarkers(lua_State* L)
{
    IPhoneNativeMap* map = ToMap(L);
    if (map)
    {
        map->fMarkers.clear();
        // Clears the selection so no callout refers to a removed marker.
        map->fSelected = 0;
        map->Redraw();
    }
    return 0;
}

// Arguments: latitude, longitude and a listener for the MapAddressEvent.
int IPhoneNativeMap::nearestAddress(lua_State* L)
{
    IPhoneNativeMap* map = ToMap(L);
    if (!map)
    {
        return 0;
    }
    const double lat = CheckCoordinate(L, 2), lon = CheckCoordinate(L, 3);
    if (!Lua::IsListener(L, 4, MapAddressEvent::kName))
    {
        // Nobody would hear the answer: no lookup.
        LuaArgs::Warning(L, "nearestAddress needs a function, or an object able to respond to %s; no lookup is made.",
                         MapAddressEvent::kName);
        return 0;
    }
    // Kept alive by the callback until the answer is dispatched.
    std::shared_ptr<LuaResource> listener(new LuaResource(HandleOf(L), 4));
    // The answer comes on the main run loop, like every other.
    map->fGeocoder->Reverse(lat, lon, [listener](const KitGeocoder::Place& place) {
        if (place.failed)
        {
            listener->DispatchEvent(MapAddressEvent(place.error.c_str(), place.errorCode));
            return;
        }
        // Missing or empty address parts are passed as null.
        const auto field = [&place](const char* name) -> const char* {
            auto found = place.address.find(name);
            return found == place.address.end() || found->second.empty() ? nullptr : found->second.c_str();
        };
        listener->DispatchEvent(MapAddressEvent(field("street"), field("streetDetail"), field("city"),
                                                field("cityDetail"), field("region"), field("regionDetail"),
                                                field("postalCode"), field("country"), field("countryCode")));
    });
    return 0;
}

} // namespace Kel
