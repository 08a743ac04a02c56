// Kel::IPhoneNativeMap: native.newMapView's map, drawn by the player into
// its view's picture: Web Mercator tiles from the tile source that Info.plist
// names under ZolvinMapTiles (a game folder of z/x/y.png, or an http(s) URL
// template with {z}, {x}, {y} whose tiles are cached), or a plain graticule
// without one; the markers and the user's position over them.
//
// The visible region is a centre and a continuous zoom (the world is 256 *
// 2^zoom points wide): setRegion picks the zoom at which both spans just
// fit. Animated, setRegion and setCenter move there over kAnimationTime
// seconds of the kit's clock; a finger or the wheel stops the move where
// it is. A drag pans, a double tap zooms in one level, the mouse wheel half
// a level a notch about the pointer, two fingers zoom by how far apart they
// move, the point under their middle staying under it; a tap gives a
// "mapLocation" event of type "ui" at the point's coordinate, and a tap on
// a marker a "mapMarker" event to the marker's listener. A tapped marker
// with a title or subtitle shows them in a callout above it until a tap
// elsewhere, another marker's tap or its removal closes it.
//
// Geocoding goes to the service Info.plist names under ZolvinGeocoder (see
// KitGeocoder); answers reach Lua on the main thread.
#ifndef KEL_PLATFORM_IOS_IPHONENATIVEMAP_H
#define KEL_PLATFORM_IOS_IPHONENATIVEMAP_H

#include "platform/ios/IPhoneNativeDisplayObject.h"
#include "platform/ios/kit/KitLocationManager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kel {

class KitGeocoder;
class KitMapTiles;
class LuaResource;
class ZolvinSensorObserver;

class IPhoneNativeMap : public IPhoneNativeDisplayObject
{
public:
    typedef IPhoneNativeDisplayObject Super;

    // A marker on the map; its image's pixels, when it has one.
    struct Marker
    {
        int id = 0;
        double latitude = 0.0;
        double longitude = 0.0;
        std::string title;
        std::string subtitle;
        std::shared_ptr<LuaResource> listener;
        int imageWidth = 0;
        int imageHeight = 0;
        std::vector<uint8_t> image; // straight RGBA
    };

    explicit IPhoneNativeMap(const Rect& bounds);
    ~IPhoneNativeMap() override;

    const LuaProxyVTable& ProxyVTable() const override;
    bool Initialize() override;
    int ValueForKey(lua_State* L, const char* key) const override;
    bool SetValueForKey(lua_State* L, const char* key, int valueIndex) override;

    // The region: centre and continuous zoom.
    double CenterLatitude() const { return fLatitude; }
    double CenterLongitude() const { return fLongitude; }
    double Zoom() const { return fZoom; }
    void SetCenter(double latitude, double longitude);
    // The zoom at which both spans (degrees) just fit the view.
    void SetRegion(double latitude, double longitude, double latitudeSpan, double longitudeSpan);
    void SetZoom(double zoom);
    // The same moves over kAnimationTime seconds.
    void AnimateTo(double latitude, double longitude, double zoom);
    bool IsAnimating() const { return 0 != fAnimationTimer; }
    // The zoom at which both spans (degrees) about that latitude just fit.
    double ZoomForSpans(double latitude, double latitudeSpan, double longitudeSpan) const;
    static constexpr double kAnimationTime = 0.35;

    // View points (from the view's top left) to a coordinate and back.
    void PointToCoordinate(double x, double y, double& latitude, double& longitude) const;
    void CoordinateToPoint(double latitude, double longitude, double& x, double& y) const;

    // Web Mercator: a coordinate to the world's unit square (0..1 from the
    // top left) and back.
    static void Project(double latitude, double longitude, double& u, double& v);
    static void Unproject(double u, double v, double& latitude, double& longitude);

    const std::vector<Marker>& Markers() const { return fMarkers; }
    // The marker whose callout shows (0: none).
    int SelectedMarker() const { return fSelected; }

    // Lua methods (argument 1: the map).
    static int getUserLocation(lua_State* L);
    static int setRegion(lua_State* L);
    static int setCenter(lua_State* L);
    static int requestLocation(lua_State* L);
    static int getAddressLocation(lua_State* L);
    static int addMarker(lua_State* L);
    static int removeMarker(lua_State* L);
    static int removeAllMarkers(lua_State* L);
    static int nearestAddress(lua_State* L);

    void LocationDidUpdate(const KitLocation& location);
    void LocationDidFail(int code);

protected:
    // Zooms by half a level a notch, the point under the pointer staying.
    void WheelOnView(float x, float y, float notches) override;

private:
    static IPhoneNativeMap* ToMap(lua_State* L);
    bool DrawPicture(uint8_t* rgba, int width, int height, int stride);
    void DrawTiles(uint8_t* rgba, int width, int height, int stride, double scale);
    void DrawGraticule(uint8_t* rgba, int width, int height, int stride, double scale);
    void DrawMarkers(uint8_t* rgba, int width, int height, int stride, double scale);
    // Point of the host view to the view's own points; false when the view
    // collapses.
    bool ToViewPoint(float x, float y, double& vx, double& vy) const;
    int MarkerAt(double vx, double vy) const;
    // A finger on the view (phases as KitTouch's, points of the host view).
    void FingerOnView(uintptr_t finger, int phase, float x, float y);
    void Tap(double vx, double vy);
    void StartPinch();
    void FollowPinch();
    // The world's unit square under a view point, and the centre that puts
    // a point of it under a view point at the present zoom.
    void PointToWorld(double x, double y, double& u, double& v) const;
    void PlaceWorldAt(double u, double v, double x, double y);
    // The callout of a marker (view points): its bubble, and its text
    // laid out, when it has a title or subtitle.
    struct Callout;
    bool LayOutCallout(const Marker& marker, double scale, Callout& callout) const;
    void DrawCallout(uint8_t* rgba, int width, int height, int stride, double scale);
    const Marker* FindMarker(int id) const;
    void Select(int id);
    void StepAnimation();
    void StopAnimation();
    void SetUpdatingLocation(bool updating);
    // Location services are there and the user allowed their use.
    static bool LocationAuthorized();
    // Follows the shared location sensor (or stops).
    void Observe(bool observe);
    void Redraw();
    double ViewWidth() const;
    double ViewHeight() const;

    double fLatitude;
    double fLongitude;
    double fZoom;
    int fMapType;
    bool fZoomEnabled;
    bool fScrollEnabled;
    bool fShowsUserLocation;
    // Whether to show the user's location once its use is authorised, and
    // whether that answer is awaited.
    bool fTrackUserLocationAfterAuthorization;
    bool fAwaitingAuthorization;
    bool fLocationDenied;
    bool fHasLocation;
    KitLocation fLocation;
    std::shared_ptr<ZolvinSensorObserver> fLocationObserver;
    int fNextMarkerId;
    std::vector<Marker> fMarkers;
    std::unique_ptr<KitMapTiles> fTiles;
    std::unique_ptr<KitGeocoder> fGeocoder;
    int fSelected;
    // The fingers on the view, in the order they landed; the first two
    // pinch.
    struct Finger
    {
        uintptr_t id;
        double x, y;
    };
    std::vector<Finger> fFingers;
    // The gesture is no tap (it moved, or had two fingers).
    bool fMoved;
    double fDownX, fDownY, fLastX, fLastY;
    double fLastTapTime;
    double fLastTapX, fLastTapY;
    // The pinch: the fingers' distance and the zoom when it began, and the
    // world's point under their middle then.
    double fPinchDistance, fPinchZoom, fPinchU, fPinchV;
    double fPinchX, fPinchY;
    // The animated move: the region it left and the one it goes to (world
    // unit square and zoom), when it began, its timer (0: none).
    double fFromU, fFromV, fFromZoom, fToU, fToV, fToZoom;
    double fToLatitude, fToLongitude;
    double fAnimationStart;
    uint64_t fAnimationTimer;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONENATIVEMAP_H
