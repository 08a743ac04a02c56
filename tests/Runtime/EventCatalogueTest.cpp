// Every event of the catalogue as a game's listener sees it: raised from C++
// through the runtime's delivery, caught by Lua listeners, and compared
// field by field.
#include "tests/Support/HeadlessGame.h"

#include "Events/AccelerometerEvent.h"
#include "Events/AdsRequestEvent.h"
#include "Events/AxisEvent.h"
#include "Events/CharacterEvent.h"
#include "Physics/CollisionEvent.h"
#include "Events/ColorSampleEvent.h"
#include "Events/CompletionEvent.h"
#include "Events/EnterFrameEvent.h"
#include "Events/FBConnectDialogEvent.h"
#include "Events/FBConnectLoginEvent.h"
#include "Events/FBConnectSessionEvent.h"
#include "Events/FinalizeEvent.h"
#include "Events/GameNetworkEvent.h"
#include "Events/GyroscopeEvent.h"
#include "Events/HeadingEvent.h"
#include "Events/InputDeviceStatusEvent.h"
#include "Events/InternalSystemEvent.h"
#include "Events/KeyEvent.h"
#include "Events/LateUpdateEvent.h"
#include "Events/LocationEvent.h"
#include "Events/MapAddressEvent.h"
#include "Events/MapLocationEvent.h"
#include "Events/MapMarkerEvent.h"
#include "Events/MemoryWarningEvent.h"
#include "Events/NetworkRequestEvent.h"
#include "Events/NotificationEvent.h"
#include "Events/OrientationEvent.h"
#include "Physics/ParticleCollisionBeganEvent.h"
#include "Physics/ParticleCollisionEndedEvent.h"
#include "Events/PopupClosedEvent.h"
#include "Physics/PostCollisionEvent.h"
#include "Physics/PreCollisionEvent.h"
#include "Events/ResizeEvent.h"
#include "Display/Sprites/SpriteEvent.h"
#include "Events/SystemEvent.h"
#include "Events/SystemOpenEvent.h"
#include "Events/UrlRequestEvent.h"
#include "Events/UserInputEvent.h"
#include "Events/VideoEvent.h"
#include "Events/WindowStateEvent.h"
#include "Runtime/LuaContext.h"
#include "Runtime/Runtime.h"
#include "Display/Objects/DisplayObject.h"
#include "Input/InputAxisType.h"
#include "Input/InputDeviceDescriptor.h"
#include "Input/PlatformInputAxis.h"
#include "Input/PlatformInputDevice.h"
#include "Physics/ParticleRecords.h"
#include "Physics/PhysicsWorld.h"
#include "Lua/UserdataWrapper.h"

#include <gtest/gtest.h>

extern "C" {
#include "lua.h"
}

#include <functional>
#include <memory>

using namespace Kel::Test;
using namespace Kel;

namespace {

// A listener for every name that writes the event as sorted key=value pairs;
// a table with a `tag` shows as #tag, other tables as {...}. Objects A and B
// stand for display objects, and record what reaches them.
const char kMain[] = R"(
    local function show(v)
        if type(v) == "number" then return string.format("%.6g", v) end
        if type(v) == "userdata" then
            local ok, d = pcall(function() return v.descriptor end)
            if ok and d then return "<" .. d .. ">" end
        end
        if type(v) ~= "table" then return tostring(v) end
        if v.tag then return "#" .. v.tag end
        local keys = {}
        for k in pairs(v) do keys[#keys + 1] = tostring(k) end
        table.sort(keys)
        local parts = {}
        for _, k in ipairs(keys) do
            local value = v[k]
            if value == nil then value = v[tonumber(k)] end
            parts[#parts + 1] = k .. "=" .. show(value)
        end
        return "{" .. table.concat(parts, " ") .. "}"
    end
    function catch(e)
        record("V:" .. show(e))
        return HANDLED
    end
    for _, name in ipairs{ "system", "_internalSystem", "orientation", "resize", "memoryWarning",
            "accelerometer", "gyroscope", "location", "heading", "key", "character", "axis",
            "inputDeviceStatus", "mapAddress", "mapLocation", "mapMarker", "colorSample", "urlRequest",
            "userInput", "networkRequest", "popupClosed", "video", "finalize", "completion",
            "windowState", "notification", "adsRequest", "gameNetwork", "fbconnect",
            "collision", "preCollision", "postCollision", "particleCollision" } do
        Runtime:addEventListener(name, catch)
    end
    local function object(tag)
        local o = system.newEventDispatcher()
        o.tag = tag
        for _, name in ipairs{ "collision", "postCollision", "particleCollision", "sprite" } do
            o:addEventListener(name, function(e)
                record("V:" .. tag .. " " .. show(e))
                return ANSWER and ANSWER[tag]
            end)
        end
        return o
    end
    objA, objB, contact = object("A"), object("B"), { tag = "contact" }
    HANDLED = false
)";

// The fixture starts a headless game running kMain, then wraps the Lua objects objA and objB as
// display objects a and b. Those two stand for the bodies in the physics and sprite events.
class EventCatalogue : public ::testing::Test
{
protected:
    EventCatalogue()
    {
        h.Write("main.lua", kMain);
        h.Start();
        L = h.Runtime().L();
        // Done after Start, because MakeObject reads globals that only exist once main.lua has
        // run.
        a = MakeObject("objA");
        b = MakeObject("objB");
    }

    std::unique_ptr<DisplayObject> MakeObject(const char* global)
    {
        // The global is pushed just before construction, so the DisplayObject is built while it
        // sits at the top of the stack.
        lua_getglobal(L, global);
        return std::unique_ptr<DisplayObject>(new DisplayObject(L));
    }

    // What the listeners recorded while raise ran.
    std::string Caught(const std::function<void()>& raise)
    {
        // Clearing first means the result holds only what this raise produced.
        h.Recorded().clear();
        raise();
        // Delivery must leave the Lua stack empty; anything left over would build up across cases.
        EXPECT_EQ(0, lua_gettop(L));
        Record values;
        for (const std::string& s : h.Recorded())
        {
            // Only entries with the "V:" prefix come from the listeners in kMain, so any other
            // recorded text is skipped.
            if (s.compare(0, 2, "V:") == 0)
            {
                values.push_back(s.substr(2));
            }
        }
        // The values are joined in arrival order with ", ", so the expected strings also show
        // delivery order, for example A before B before Runtime.
        return Join(values);
    }

    std::string Deliver(const MEvent& event)
    {
        // Goes through the runtime's own dispatch, as a platform event would, rather than calling
        // a listener directly.
        return Caught([&] { h.Runtime().DispatchEvent(event); });
    }

    // Declared first, so the game is destroyed after a and b, which reference its Lua state.
    HeadlessGame h;
    lua_State* L;
    std::unique_ptr<DisplayObject> a, b;
};

TEST_F(EventCatalogue, EveryRuntimeEventArrivesWithItsFields)
{
    // show() prints the device through its descriptor field, so this pad appears as <gamepad 1> in
    // every event that carries it.
    PlatformInputDevice pad(InputDeviceDescriptor(nullptr, InputDeviceType::kTypeGamepad, 1));
    PlatformInputAxis stick(InputAxisDescriptor(pad.GetDescriptor(), 1));
    stick.SetType(InputAxisType::Of(InputAxisType::kLeftX));
    // A raw value of 50 on an axis that spans -100 to 100 shows as normalizedValue=0.5.
    stick.SetMinimum(-100);
    stick.SetMaximum(100);
    stick.SetAccuracy(0.5f);
    const double gravity[] = { 0.1, 0.2, 0.3 }, instant[] = { 1, 2, 3 }, raw[] = { -1, -2, -3 };
    // The null second argument still counts (the count is 2) and shows as an empty value:
    // commandLineArgs={1=one 2=}.
    const char* arguments[] = { "one", nullptr };
    SystemOpenEvent open("app://x");
    open.SetCommandLineArgs(arguments, 2);
    open.SetCommandLineDir("/home");
    // The bytes appear divided by 255: 255 → r=1, 0 → g=0, 51 → b=0.2, 102 → a=0.4.
    const uint8_t color[] = { 255, 0, 51, 102 };
    GameNetworkEvent networkError;
    networkError.SetError("offline", 7);

    struct Case { std::unique_ptr<MEvent> event; const char* expected; };
    // Each expected string is the listener's sorted key=value rendering, with numbers printed by
    // %.6g. Constructors given null devices, axes or strings show which fields are left out rather
    // than printed empty, for example an AxisEvent with no device or axis carries only rawValue.
    Case cases[] = {
        { std::make_unique<SystemEvent>(1), "{name=system type=applicationStart}" },
        { std::make_unique<SystemEvent>(7), "{name=system}" },
        { std::make_unique<InternalSystemEvent>(2), "{name=_internalSystem type=applicationSuspend}" },
        { std::make_unique<SystemOpenEvent>("app://y"), "{commandLineArgs={} name=system type=applicationOpen url=app://y}" },
        { std::make_unique<OrientationEvent>(2, 1), "{delta=-90 name=orientation type=landscapeRight}" },
        { std::make_unique<OrientationEvent>(4, 1), "{delta=90 name=orientation type=landscapeLeft}" },
        { std::make_unique<OrientationEvent>(5, 1), "{delta=0 name=orientation type=faceUp}" },
        { std::make_unique<OrientationEvent>(9, 1), "{delta=0 name=orientation type=unknown}" },
        { std::make_unique<ResizeEvent>(), "{name=resize}" },
        { std::make_unique<MemoryWarningEvent>(), "{name=memoryWarning}" },
        { std::make_unique<AccelerometerEvent>(gravity, instant, raw, true, 0.25, &pad),
          "{deltaTime=0.25 device=<gamepad 1> isShake=true name=accelerometer xGravity=0.1 xInstant=1 xRaw=-1 "
          "yGravity=0.2 yInstant=2 yRaw=-2 zGravity=0.3 zInstant=3 zRaw=-3}" },
        { std::make_unique<GyroscopeEvent>(nullptr, 1, 2, 3, 0.5), "{deltaTime=0.5 name=gyroscope xRotation=1 yRotation=2 zRotation=3}" },
        { std::make_unique<LocationEvent>(1, 2, 3, 4, 5, 6, 7),
          "{accuracy=4 altitude=3 direction=6 latitude=1 longitude=2 name=location speed=5 time=7}" },
        { std::make_unique<LocationEvent>("denied", 3), "{errorCode=3 errorMessage=denied name=location}" },
        { std::make_unique<HeadingEvent>(10, 12), "{geographic=10 magnetic=12 name=heading}" },
        { std::make_unique<KeyEvent>(&pad, KeyEvent::kUp, "buttonA", 96, true, false, true, false),
          "{descriptor=gamepad 1: buttonA device=<gamepad 1> isAltDown=false isCommandDown=false isCtrlDown=true "
          "isShiftDown=true keyName=buttonA name=key nativeKeyCode=96 phase=up}" },
        { std::make_unique<KeyEvent>(nullptr, 5, "x", 1, false, false, false, true),
          "{descriptor=x isAltDown=false isCommandDown=true isCtrlDown=false isShiftDown=false keyName=x name=key nativeKeyCode=1 phase=unknown}" },
        { std::make_unique<CharacterEvent>(nullptr, "\xc3\xa9"), "{character=\xc3\xa9 name=character}" },
        { std::make_unique<AxisEvent>(&pad, &stick, 50.0f),
          "{axis={accuracy=0.5 descriptor=gamepad 1: Axis 1 maxValue=100 minValue=-100 number=1 type=leftX} device=<gamepad 1> "
          "name=axis normalizedValue=0.5 rawValue=50}" },
        { std::make_unique<AxisEvent>(nullptr, nullptr, 3.0f), "{name=axis rawValue=3}" },
        { std::make_unique<InputDeviceStatusEvent>(&pad, true, false),
          "{connectionStateChanged=true device=<gamepad 1> name=inputDeviceStatus reconfigured=false}" },
        { std::make_unique<MapAddressEvent>("Main St", "1", "Town", nullptr, "Region", nullptr, "12345", "Land", "LD"),
          "{city=Town country=Land countryCode=LD isError=false name=mapAddress postalCode=12345 region=Region street=Main St streetDetail=1}" },
        { std::make_unique<MapAddressEvent>("no address", 2), "{errorCode=2 errorMessage=no address isError=true name=mapAddress}" },
        { std::make_unique<MapLocationEvent>(1.5, 2.5), "{isError=false latitude=1.5 longitude=2.5 name=mapLocation type=ui}" },
        { std::make_unique<MapLocationEvent>("Paris", 48, 2), "{isError=false latitude=48 longitude=2 name=mapLocation request=Paris type=request}" },
        { std::make_unique<MapLocationEvent>("not found", 5, "Nowhere", MapLocationEvent::kRequestType),
          "{errorCode=5 errorMessage=not found isError=true name=mapLocation request=Nowhere type=request}" },
        { std::make_unique<MapMarkerEvent>(4, 1, 2), "{latitude=1 longitude=2 markerId=4 name=mapMarker type=mapMarker}" },
        { std::make_unique<ColorSampleEvent>(color, 3.0f, 4.0f), "{a=0.4 b=0.2 g=0 name=colorSample r=1 x=3 y=4}" },
        { std::make_unique<UrlRequestEvent>("http://a", UrlRequestEvent::kForm), "{name=urlRequest type=form url=http://a}" },
        { std::make_unique<UrlRequestEvent>("http://b", "timeout", -1001), "{errorCode=-1001 errorMessage=timeout name=urlRequest url=http://b}" },
        { std::make_unique<UserInputEvent>(UserInputEvent::kSubmitted), "{name=userInput phase=submitted}" },
        { std::make_unique<UserInputEvent>(2, 1, "b", "ac", "abc"),
          "{name=userInput newCharacters=b numDeleted=1 oldText=ac phase=editing startPosition=2 text=abc}" },
        { std::make_unique<NetworkRequestEvent>("http://c", "body", 200, "H: 1"),
          "{header=H: 1 isError=false name=networkRequest response=body status=200 url=http://c}" },
        { std::make_unique<NetworkRequestEvent>("http://c", nullptr, 0, nullptr), "{isError=true name=networkRequest response= url=http://c}" },
        { std::make_unique<NetworkRequestEvent>("http://c", "refused"), "{isError=true name=networkRequest response=refused url=http://c}" },
        { std::make_unique<PopupClosedEvent>("mail", true), "{cancelled=true name=popupClosed type=mail}" },
        { std::make_unique<VideoEvent>(VideoEvent::kFailed), "{name=video phase=failed}" },
        { std::make_unique<FinalizeEvent>(), "{name=finalize}" },
        { std::make_unique<CompletionEvent>(), "{name=completion}" },
        { std::make_unique<WindowStateEvent>(false), "{name=windowState phase=background}" },
        { std::make_unique<NotificationEvent>(2, 1), "{applicationState=active name=notification type=remoteRegistration}" },
        { std::make_unique<NotificationEvent>(0, 9), "{applicationState=background name=notification type=local}" },
        { std::make_unique<AdsRequestEvent>("max", false), "{isError=false name=adsRequest provider=max}" },
        { std::make_unique<GameNetworkEvent>(), "{name=gameNetwork}" },
        { std::make_unique<FBConnectSessionEvent>(FBConnectSessionEvent::kRequest, "{}", false),
          "{isError=false name=fbconnect response={} type=request}" },
        { std::make_unique<FBConnectLoginEvent>("tok", 99), "{expiration=99 isError=false name=fbconnect phase=login response= token=tok type=session}" },
        { std::make_unique<FBConnectLoginEvent>(FBConnectLoginEvent::kLoginFailed, "denied"),
          "{isError=true name=fbconnect phase=loginFailed response=denied type=session}" },
        { std::make_unique<FBConnectDialogEvent>("ok", false, true), "{didComplete=true isError=false name=fbconnect response=ok type=dialog}" },
    };
    for (const Case& c : cases)
    {
        // Every case goes through the same Runtime listener, catch, which returns HANDLED (false);
        // nothing answers for Runtime, so each event is recorded exactly once.
        EXPECT_EQ(c.expected, Deliver(*c.event));
    }
    EXPECT_EQ("{commandLineArgs={1=one 2=} commandLineDir=/home name=system type=applicationOpen url=app://x}", Deliver(open));
    EXPECT_EQ("{errorCode=7 errorMessage=offline name=gameNetwork}", Deliver(networkError));
}

TEST_F(EventCatalogue, FrameEventsReadTheRuntimeAtEachPush)
{
    // kMain's loop does not register enterFrame or lateUpdate, so listeners for them are added
    // here.
    h.Run("Runtime:addEventListener('enterFrame', catch) Runtime:addEventListener('lateUpdate', catch)");
    // Running one frame gives the runtime a frame number and elapsed time that are not their
    // starting values.
    h.RunFrames(1);
    uint32_t frame = h.Runtime().GetFrame();
    std::string direct = Caught([&] {
        // Dispatched directly, so frame and time must be whatever the runtime holds at this
        // moment, the same for both events.
        EnterFrameEvent::Instance().Dispatch(L, h.Runtime());
        LateUpdateEvent::Instance().Dispatch(L, h.Runtime());
    });
    char time[32];
    // Formatted with %.6g to match how show() prints numbers.
    snprintf(time, sizeof(time), "%.6g", h.Runtime().GetElapsedMS());
    EXPECT_EQ("{frame=" + std::to_string(frame) + " name=enterFrame time=" + std::string(time) + "}, "
              "{frame=" + std::to_string(frame) + " name=lateUpdate time=" + std::string(time) + "}", direct);
}

TEST_F(EventCatalogue, CollisionsGoToTheObjectsFirstThenRuntime)
{
    const char* toA = "A {contact=#contact name=collision other=#B otherElement=2 phase=began selfElement=1 target=#A x=10 y=20}";
    const char* toB = "B {contact=#contact name=collision other=#A otherElement=1 phase=began selfElement=2 target=#B x=10 y=20}";
    const char* toRuntime = "{contact=#contact element1=1 element2=2 name=collision object1=#A object2=#B phase=began x=10 y=20}";
    // ANSWER sets each object listener's return value. A true return from A stops delivery there,
    // a true return from B stops it after B, and nil lets the event pass through both objects to
    // Runtime.
    const struct { const char* answers; std::string expected; } cases[] = {
        { "nil", std::string(toA) + ", " + toB + ", " + toRuntime },
        { "{ A = true }", toA },
        { "{ B = true }", std::string(toA) + ", " + toB },
    };
    // The contact is a userdata bound by a wrapper, as physics makes it; it
    // shows as #contact, and a global keeps it from being collected.
    h.Run("debug.getregistry().TestContact = { __tostring = function() return '#contact' end }");
    // Indexing this userdata fails because its metatable has only __tostring, so show()'s pcall
    // for descriptor fails and the value prints through tostring as #contact.
    UserdataWrapper contact(h.Runtime().GetVMContext()->GetStateHandle(), nullptr, "TestContact");
    contact.Push();
    lua_setglobal(L, "contactUserdata");
    for (const auto& c : cases)
    {
        h.Run(std::string("ANSWER = ") + c.answers);
        // Built fresh each time so no state carries from one answer case to the next. A sees
        // selfElement 1 and B sees 2, with each side's other and otherElement swapped.
        CollisionEvent e(*a, *b, 10, 20, 1, 2, "began");
        e.SetContact(&contact);
        EXPECT_EQ(c.expected, Deliver(e)) << c.answers;
    }
    // A answers true from here on, which stops postCollision at A.
    h.Run("ANSWER = { A = true }");
    // The objects do not listen for preCollision: it falls through to Runtime.
    EXPECT_EQ("{element1=1 element2=1 name=preCollision object1=#A object2=#B x=0 y=0}",
              Deliver(PreCollisionEvent(*a, *b, 0, 0, 1, 1)));
    EXPECT_EQ("A {force=3 friction=0.5 name=postCollision other=#B otherElement=4 selfElement=3 target=#A x=0 y=0}",
              Deliver(PostCollisionEvent(*a, *b, 0, 0, 3, 4, 3.0f, 0.5f)));
}

TEST_F(EventCatalogue, ParticleCollisionsAndSprites)
{
    // One particle at (1, 2), colored opaque red and tied to b, so its color reads r=1 g=0 b=0
    // a=1.
    ParticleData particles[] = { { 1.0f, 2.0f, { 255, 0, 0, 255 }, b.get() } };
    ParticleSystem system{ b.get(), particles, 1 };
    ParticleFixture fixture{ a.get(), 3 };
    ParticleBodyContact touch{ &fixture, 0, 0.0f, 1.0f };
    // At 10 pixels per meter, the particle's (1, 2) shows as x=10 y=20.
    h.Runtime().GetPhysicsWorld().SetPixelsPerMeter(10.0f);

    // B answers true, so the began event reaches A and B but not Runtime.
    h.Run("ANSWER = { B = true }");
    EXPECT_EQ("A {a=1 b=0 element=3 g=0 name=particleCollision normalX=0 normalY=1 object=#A particleSystem=#B phase=began r=1 target=#A x=10 y=20}, "
              "B {a=1 b=0 element=3 g=0 name=particleCollision normalX=0 normalY=1 object=#A particleSystem=#B phase=began r=1 target=#B x=10 y=20}",
              Deliver(ParticleCollisionBeganEvent(h.Runtime(), system, touch)));
    ParticleFixture bare{ nullptr, 0 };
    // Neither the fixture nor the system has an object, so the event goes to Runtime. The output
    // still names particleSystem=#B, which the particle record carries.
    ParticleSystem orphan{ nullptr, particles, 1 };
    EXPECT_EQ("{a=1 b=0 element=0 g=0 name=particleCollision particleSystem=#B phase=ended r=1 x=10 y=20}",
              Deliver(ParticleCollisionEndedEvent(h.Runtime(), bare, orphan, 0)));
    // Index 5 is past the single particle, so only element and phase are filled in.
    EXPECT_EQ("{element=0 name=particleCollision phase=ended}",
              Deliver(ParticleCollisionEndedEvent(h.Runtime(), bare, orphan, 5))); // no such particle

    h.Run("ANSWER = nil");
    // With ANSWER cleared, the sprite event is recorded by A's sprite listener.
    EXPECT_EQ("A {name=sprite phase=loop target=#A}", Deliver(SpriteEvent(*a, SpriteEvent::kLoop)));
}

} // namespace
