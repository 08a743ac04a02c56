// Every function of the `display` and `graphics` libraries, every method of
// the objects they make, and every property a game can write on a display
// object or an adapter, given each kind of bad value in turn (nil, NaN,
// +Inf, -Inf, 1e300, -1, a string, a table, a function, a removed display
// object) in one argument while the others are valid. Each case is run by
// the real runtime and checked for the answer the bindings' policy gives it
// (the argument error, a raised message, an error line or a warning, with
// its text and the script's position), for nothing left behind by a
// refused call, and for a refused property write leaving the object as it
// was. The cases come from lists: the functions with their valid arguments
// and what each argument takes, the properties with what they take.
#include "tests/Support/HeadlessGame.h"

#include "Core/Log.h"
#include "Display/Objects/StageObject.h"
#include "Display/Scene/Display.h"

#include <gtest/gtest.h>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

#include <array>
#include <cstdlib>
#include <sstream>
#include <vector>

using Kel::Test::Contains;
using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;

namespace {

// The bad values, as Lua expressions. `removed` is a rect removed and
// collected before the cases run. (Lua's own conversion writes 0/0 as
// "-nan" where it turns it into a string.)
enum BadValue { kBadNil, kBadNaN, kBadPosInf, kBadNegInf, kBadHuge, kBadMinusOne, kBadString, kBadTable,
                kBadFunction, kBadRemoved, kBadCount };
const char* const kBadLua[kBadCount] = { "nil", "0/0", "1/0", "-1/0", "1e300", "-1", "'abc'", "{}",
                                         "function() end", "removed" };

enum Outcome
{
    kAccepts,       // no error, no warning or error line
    kAcceptsLogged, // no error; what it logs (a missing file ...) is not its argument's fault
    kIgnores,       // a property write that changes nothing, silently (read-only keys)
    kArgError,      // "bad argument #N to 'name' (text)"
    kRaises,        // a Lua error holding text
    kErrorLine,     // "ERROR: sweep.lua:1: text"
    kLogsError,     // an error line holding text, with or without a position
    kWarns,         // "WARNING: sweep.lua:1: text"; a property keeps its value
    kWarnsAndSets,  // the warning, but the property takes its documented default
};

struct Row
{
    Outcome outcome;
    const char* text; // "{key}" stands for the property's name
};

typedef std::array<Row, kBadCount> Kind;

constexpr Row Ok { kAccepts, "" };
constexpr Row OkLogged { kAcceptsLogged, "" };
constexpr Row Same { kIgnores, "" };
constexpr Row Arg(const char* t) { return { kArgError, t }; }
constexpr Row Raise(const char* t) { return { kRaises, t }; }
constexpr Row Line(const char* t) { return { kErrorLine, t }; }
constexpr Row Logs(const char* t) { return { kLogsError, t }; }
constexpr Row Warn(const char* t) { return { kWarns, t }; }
constexpr Row WarnSets(const char* t) { return { kWarnsAndSets, t }; }

// What the arguments take. Columns: nil, NaN, +Inf, -Inf, 1e300, -1,
// 'abc', {}, function, removed.

const char kNumberNil[] = "number expected, got nil";
const char kNumberNaN[] = "finite number expected, got nan";
const char kNumberInf[] = "finite number expected, got inf";
const char kNumberNegInf[] = "finite number expected, got -inf";
const char kNumberString[] = "number expected, got string";
const char kNumberTable[] = "number expected, got table";
const char kNumberFunction[] = "number expected, got function";
const char kRealHuge[] = "number from -3.40282e+38 to 3.40282e+38 expected, got 1e+300";
const char kSizeHuge[] = "number from 0 to 3.40282e+38 expected, got 1e+300";
const char kSizeNegative[] = "number from 0 to 3.40282e+38 expected, got -1";
const char kIntHuge[] = "integer from -2147483648 to 2147483647 expected, got 1e+300";
const char kTableExpected[] = "ERROR: table expected. If this is a function call, you might have used '.' instead of ':'";
const char kRemovedObject[] = "display object was removed";

// A position, offset, angle or scale.
const Kind kCoordinate = { Arg(kNumberNil), Arg(kNumberNaN), Arg(kNumberInf), Arg(kNumberNegInf), Arg(kRealHuge),
                           Ok, Arg(kNumberString), Arg(kNumberTable), Arg(kNumberFunction), Arg(kNumberTable) };
// The first number of a constructor that takes an optional parent group
// first: a removed object is taken for a parent that was removed.
const Kind kCoordinateAfterParent = { Arg(kNumberNil), Arg(kNumberNaN), Arg(kNumberInf), Arg(kNumberNegInf),
                                      Arg(kRealHuge), Ok, Arg(kNumberString), Arg(kNumberTable),
                                      Arg(kNumberFunction), Arg(kRemovedObject) };
const Kind kSizeAfterParent = { Arg(kNumberNil), Arg(kNumberNaN), Arg(kNumberInf), Arg(kNumberNegInf),
                                Arg(kSizeHuge), Arg(kSizeNegative), Arg(kNumberString), Arg(kNumberTable),
                                Arg(kNumberFunction), Arg(kRemovedObject) };
// The vertex table of newPolygon.
const char kVerticesExpected[] = "ERROR: display.newPolygon() expected an array of vertices";
const Kind kVertices = { Arg(kVerticesExpected), Arg(kVerticesExpected), Arg(kVerticesExpected),
                         Arg(kVerticesExpected), Arg(kVerticesExpected), Arg(kVerticesExpected),
                         Arg(kVerticesExpected), Ok, Arg(kVerticesExpected), Ok };
// A font: any value names one, or the system font (the platform says when
// a name is not found).
const Kind kFont = { OkLogged, OkLogged, OkLogged, OkLogged, OkLogged, OkLogged, OkLogged, OkLogged, OkLogged,
                     OkLogged };
// A size or radius.
const Kind kSize = { Arg(kNumberNil), Arg(kNumberNaN), Arg(kNumberInf), Arg(kNumberNegInf), Arg(kSizeHuge),
                     Arg(kSizeNegative), Arg(kNumberString), Arg(kNumberTable), Arg(kNumberFunction),
                     Arg(kNumberTable) };
// The size or radius of a shape: a negative one draws the same shape as its
// magnitude, as it always has.
const Kind kShapeSize = { Arg(kNumberNil), Arg(kNumberNaN), Arg(kNumberInf), Arg(kNumberNegInf), Arg(kRealHuge),
                          Ok, Arg(kNumberString), Arg(kNumberTable), Arg(kNumberFunction), Arg(kNumberTable) };
// A font size, optional: only a number is taken as one, and a number that
// is no size asks for the standard size.
const Kind kOptionalSize = { Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok };
// The size of getFontMetrics: what is no number, or no size a font has,
// reads as 0, the standard size.
const Kind kFontMetricsSize = { Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok };
// A position of an optional pair: only two numbers are a position.
const Kind kOptionalPosition = { Ok, Arg(kNumberNaN), Arg(kNumberInf), Arg(kNumberNegInf), Arg(kRealHuge), Ok, Ok,
                                 Ok, Ok, Ok };
// A colour channel of a call: what is no number reads 0, levels are
// clamped.
const Kind kChannel = { Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok };
// The first value of setFillColor: a channel, or a gradient or colour table.
const Kind kFillColor = kChannel;
// A depth clear value: a number, stored only within 0..1.
const Kind kDepthValue = { Arg(kNumberNil), Ok, Ok, Ok, Ok, Ok, Arg(kNumberString), Arg(kNumberTable),
                           Arg(kNumberFunction), Arg(kNumberTable) };
// A paint: a colour number, a paint table; any other value is none.
const Kind kPaint = { Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok };
const Kind kString = { Arg("string expected, got nil"), Ok, Ok, Ok, Ok, Ok, Ok, Arg("string expected, got table"),
                       Arg("string expected, got function"), Arg("string expected, got table") };
const Kind kStringOrNil = { Ok, Ok, Ok, Ok, Ok, Ok, Ok, Arg("string expected, got table"),
                            Arg("string expected, got function"), Arg("string expected, got table") };
// A name that picks one of a few behaviours, anything else (no string
// included) picking the usual one: snapshot:invalidate's mode,
// graphics.listEffects' category.
const Kind kNameOrAnything = { Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok };
const Kind kTable = { Arg("table expected, got nil"), Arg("table expected, got number"),
                      Arg("table expected, got number"), Arg("table expected, got number"),
                      Arg("table expected, got number"), Arg("table expected, got number"),
                      Arg("table expected, got string"), Ok, Arg("table expected, got function"), Ok };
// Only a string: numbers do not convert.
const Kind kOnlyString = { Arg("string expected, got nil"), Arg("string expected, got number"),
                           Arg("string expected, got number"), Arg("string expected, got number"),
                           Arg("string expected, got number"), Arg("string expected, got number"), Ok,
                           Arg("string expected, got table"), Arg("string expected, got function"),
                           Arg("string expected, got table") };
const Kind kTruth = { Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok };
// What a function takes as it comes and ignores when it is nothing it knows.
const Kind kAnything = kTruth;
// A plain number conversion: what is no number reads as 0.
const Kind kPlainNumber = kTruth;
// A 1-based index into a sprite's frames: brought into range with a
// warning naming the method; what is no number (NaN too) reads as 0, and
// infinities stand for the integer limits.
#define KEL_FRAME_KIND(method, nil)                                                                            \
    { nil, Warn("sprite:" method "() given invalid index (0). Using index of 1 instead"),                        \
      Warn("sprite:" method "() given invalid index (2147483647). Using index of 4 instead"),                    \
      Warn("sprite:" method "() given invalid index (-2147483648). Using index of 1 instead"),                   \
      Warn("sprite:" method "() given invalid index (2147483647). Using index of 4 instead"),                    \
      Warn("sprite:" method "() given invalid index (-1). Using index of 1 instead"),                            \
      Warn("sprite:" method "() given invalid index (0). Using index of 1 instead"),                             \
      Warn("sprite:" method "() given invalid index (0). Using index of 1 instead"),                             \
      Warn("sprite:" method "() given invalid index (0). Using index of 1 instead"),                             \
      Warn("sprite:" method "() given invalid index (0). Using index of 1 instead") }
const Kind kSetFrame = KEL_FRAME_KIND("setFrame", Warn("sprite:setFrame() given invalid index (0). Using index of 1 instead"));
// Without an index (nil), the current frame.
const Kind kAnchorFrame = KEL_FRAME_KIND("useFrameForAnchors", Ok);
#undef KEL_FRAME_KIND
// The index of a mesh vertex or texture coordinate.
const Kind kMeshIndex = { Arg(kNumberNil), Arg(kNumberNaN), Arg(kNumberInf), Arg(kNumberNegInf), Arg(kIntHuge),
                          Arg("index is out of bounds"), Arg(kNumberString), Arg(kNumberTable),
                          Arg(kNumberFunction), Arg(kNumberTable) };
const Kind kGetVertexIndex = { Arg(kNumberNil), Arg(kNumberNaN), Arg(kNumberInf), Arg(kNumberNegInf),
                               Arg(kIntHuge), Warn("mesh:getVertex() index is out of bounds"), Arg(kNumberString),
                               Arg(kNumberTable), Arg(kNumberFunction), Arg(kNumberTable) };
const Kind kGetUVIndex = { Arg(kNumberNil), Arg(kNumberNaN), Arg(kNumberInf), Arg(kNumberNegInf), Arg(kIntHuge),
                           Warn("mesh:getUV() index is out of bounds"), Arg(kNumberString), Arg(kNumberTable),
                           Arg(kNumberFunction), Arg(kNumberTable) };
// The index of a vertex colour: a number, and one that names no vertex
// changes nothing.
const Kind kVertexColorIndex = { Arg(kNumberNil), Ok, Ok, Ok, Ok, Ok, Arg(kNumberString), Arg(kNumberTable),
                                 Arg(kNumberFunction), Arg(kNumberTable) };
// The child of group:insert (and texture:draw): a number is an index, whose
// child is then missing.
const Kind kInsertChild = { Raise(kTableExpected), Arg(kNumberNaN), Arg(kNumberInf), Arg(kNumberNegInf),
                            Arg("integer from -2147483647 to 2147483647 expected, got 1e+300"),
                            Raise(kTableExpected), Raise(kTableExpected),
                            Arg("display object expected, got table"), Raise(kTableExpected),
                            Arg(kRemovedObject) };
// The child or index of group:remove: a table that is no child (a removed
// object's included) and what is no number give nil; a number no integer
// holds is refused.
const Kind kRemoveChild = { Ok, Arg(kNumberNaN), Arg(kNumberInf), Arg(kNumberNegInf),
                            Arg("integer from -2147483647 to 2147483647 expected, got 1e+300"), Ok, Ok, Ok, Ok, Ok };
// stage:setFocus: what is no table, or no display object's, clears the
// focus.
const Kind kFocus = { Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok };
// setMask: what is no userdata gives no mask (a userdata must be a mask's
// file path).
const Kind kMaskPath = { Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok };
// The object of display.capture and display.save.
// (A table without a proxy, a removed object's too, captures nothing.)
const Kind kCaptureObject = { Warn("first parameter was nil. Expected a display object"), Raise(kTableExpected),
                              Raise(kTableExpected), Raise(kTableExpected), Raise(kTableExpected),
                              Raise(kTableExpected), Raise(kTableExpected), Ok, Raise(kTableExpected), Ok };
const Kind kSaveName = { Arg("string expected, got nil"), OkLogged, OkLogged, OkLogged, OkLogged, OkLogged, OkLogged,
                         Arg("string expected for 'filename', got nil"), Arg("string expected, got function"),
                         Arg("string expected for 'filename', got nil") };
const char kBoundsEntry[] = "ERROR: display.captureBounds() given a bounds table with an invalid or missing 'xMin' entry";
const Kind kCaptureBounds = {
    Raise("ERROR: display.captureBounds() given an invalid argument. Was expecting a bounds table but got a nil"),
    Raise("Was expecting a bounds table but got a number"), Raise("Was expecting a bounds table but got a number"),
    Raise("Was expecting a bounds table but got a number"), Raise("Was expecting a bounds table but got a number"),
    Raise("Was expecting a bounds table but got a number"), Raise("Was expecting a bounds table but got a string"),
    Raise(kBoundsEntry), Raise("Was expecting a bounds table but got a function"), Raise(kBoundsEntry) };
const char kListener[] =
    "ERROR: display.colorSample() requires a function, or an object able to respond to colorSample";
const Kind kColorSampleListener = { Arg(kListener), Arg(kListener), Arg(kListener), Arg(kListener), Arg(kListener),
                                    Arg(kListener), Arg(kListener), Arg(kListener), Ok, Arg(kListener) };
const Kind kStatusBarMode = {
    Warn("display.setStatusBar() parameter is a nil.  Expected a status bar mode"),
    Warn("display.setStatusBar() parameter is a number"), Warn("display.setStatusBar() parameter is a number"),
    Warn("display.setStatusBar() parameter is a number"), Warn("display.setStatusBar() parameter is a number"),
    Warn("display.setStatusBar() parameter is a number"), Warn("display.setStatusBar() parameter is a string"),
    Warn("display.setStatusBar() parameter is a table"), Warn("display.setStatusBar() parameter is a function"),
    Warn("display.setStatusBar() parameter is a table") };
// A key of getDefault and setDefault: a string it does not know raises,
// anything else is ignored.
const Kind kDefaultKeyGet = { Ok, Ok, Ok, Ok, Ok, Ok, Raise("ERROR: display.getDefault() given invalid key (abc)"),
                              Ok, Ok, Ok };
const Kind kDefaultKeySet = { Ok, Ok, Ok, Ok, Ok, Ok, Raise("ERROR: display.setDefault() given invalid key (abc)"),
                              Ok, Ok, Ok };
const Kind kMeshOptionsArgument = {
    Line("display.newMesh() bad argument #1: table expected but got nil"),
    Line("display.newMesh() bad argument #1: table expected but got number"),
    Line("display.newMesh() bad argument #1: table expected but got number"),
    Line("display.newMesh() bad argument #1: table expected but got number"),
    Line("display.newMesh() bad argument #1: table expected but got number"),
    Line("display.newMesh() bad argument #1: table expected but got number"),
    Line("display.newMesh() bad argument #1: table expected but got string"),
    Line("display.newMesh() at least 3 pairs of (x;y) coordinates must be provided in 'vertices' parameter"),
    Line("display.newMesh() bad argument #1: table expected but got function"), Arg(kRemovedObject) };
const Kind kImageSource = {
    Line("display.newImage() bad argument #1: filename or image sheet expected, but got nil"),
    OkLogged, OkLogged, OkLogged, OkLogged, OkLogged, OkLogged,
    Line("display.newImage() bad argument #1: filename or image sheet expected, but got table"),
    Line("display.newImage() bad argument #1: filename or image sheet expected, but got function"),
    Line("display.newImage() bad argument #1: filename or image sheet expected, but got table") };
const Kind kImageRectSource = {
    Line("display.newImageRect() bad argument #1: filename or image sheet expected, but got nil"),
    Line("filename or image sheet expected, but got number"), Line("filename or image sheet expected, but got number"),
    Line("filename or image sheet expected, but got number"), Line("filename or image sheet expected, but got number"),
    Line("filename or image sheet expected, but got number"), OkLogged,
    Line("filename or image sheet expected, but got table"),
    Line("filename or image sheet expected, but got function"),
    Line("display.newImageRect() bad argument #1: filename or image sheet expected, but got table") };
// The frame index of the sheet forms of newImage and newImageRect: what is
// no number reads 0; not positive, the first frame; past the sheet, the
// last one.
const char kFrameZero[] = "display.newImage( imageGroup, frameIndex ) given an invalid frameIndex (0). Defaulting to 1";
const char kFrameTooFar[] = "given an invalid frameIndex (2147483647). Defaulting to max frame";
const Kind kImageFrame = { Warn(kFrameZero), Warn(kFrameZero), Warn(kFrameTooFar),
                           Warn("given an invalid frameIndex (-2147483648). Defaulting to 1"), Warn(kFrameTooFar),
                           Warn("display.newImage( imageGroup, frameIndex ) given an invalid frameIndex (-1). Defaulting to 1"),
                           Warn(kFrameZero), Warn(kFrameZero), Warn(kFrameZero), Warn(kFrameZero) };
// newImageRect's: the same, but the paint takes a frame past the sheet as
// its last one, silently.
const Kind kImageRectFrame = { Warn(kFrameZero), Warn(kFrameZero), Ok,
                               Warn("given an invalid frameIndex (-2147483648). Defaulting to 1"), Ok,
                               Warn("display.newImage( imageGroup, frameIndex ) given an invalid frameIndex (-1). Defaulting to 1"),
                               Warn(kFrameZero), Warn(kFrameZero), Warn(kFrameZero), Warn(kFrameZero) };
// A snapshot's size: at most what a texture holds ('~': the limit is the
// renderer's).
const Kind kSnapshotSize = { Arg(kNumberNil), Arg(kNumberNaN), Arg(kNumberInf), Arg(kNumberNegInf),
                             Arg("~ expected, got 1e+300"), Arg("~ expected, got -1"), Arg(kNumberString),
                             Arg(kNumberTable), Arg(kNumberFunction), Arg(kNumberTable) };
const Kind kSnapshotSizeAfterParent = { Arg(kNumberNil), Arg(kNumberNaN), Arg(kNumberInf), Arg(kNumberNegInf),
                                        Arg("~ expected, got 1e+300"), Arg("~ expected, got -1"), Arg(kNumberString),
                                        Arg(kNumberTable), Arg(kNumberFunction), Arg(kRemovedObject) };
const Kind kImageRectWidth = {
    Line("display.newImageRect() bad argument #2: width expected, but got nil"),
    Line("display.newImageRect() bad argument #2: width expected, but got nan"),
    Line("display.newImageRect() bad argument #2: width expected, but got inf"),
    Line("display.newImageRect() bad argument #2: width expected, but got -inf"),
    Line("display.newImageRect() bad argument #2: width expected, but got 1e+300"),
    Line("display.newImageRect() bad argument #2: width expected, but got -1"),
    Line("display.newImageRect() bad argument #2: width expected, but got string"),
    Line("display.newImageRect() bad argument #2: width expected, but got table"),
    Line("display.newImageRect() bad argument #2: width expected, but got function"),
    Line("display.newImageRect() bad argument #2: width expected, but got table") };
const Kind kImageRectHeight = {
    Line("display.newImageRect() bad argument #3: height expected, but got nil"),
    Line("display.newImageRect() bad argument #3: height expected, but got nan"),
    Line("display.newImageRect() bad argument #3: height expected, but got inf"),
    Line("display.newImageRect() bad argument #3: height expected, but got -inf"),
    Line("display.newImageRect() bad argument #3: height expected, but got 1e+300"),
    Line("display.newImageRect() bad argument #3: height expected, but got -1"),
    Line("display.newImageRect() bad argument #3: height expected, but got string"),
    Line("display.newImageRect() bad argument #3: height expected, but got table"),
    Line("display.newImageRect() bad argument #3: height expected, but got function"),
    Line("display.newImageRect() bad argument #3: height expected, but got table") };
const char kSpriteSheetLine[] = "display.newSprite() requires argument #1 to be an imageSheet";
const Kind kSpriteSheet = { Line(kSpriteSheetLine), Line(kSpriteSheetLine), Line(kSpriteSheetLine),
                            Line(kSpriteSheetLine), Line(kSpriteSheetLine), Line(kSpriteSheetLine),
                            Line(kSpriteSheetLine), Line(kSpriteSheetLine), Line(kSpriteSheetLine),
                            Line(kSpriteSheetLine) };
const char kSequencesLine[] = "display.newSprite() requires argument #2 to a table containing sequence data";
const Kind kSpriteSequences = { Line(kSequencesLine), Line(kSequencesLine), Line(kSequencesLine),
                                Line(kSequencesLine), Line(kSequencesLine), Line(kSequencesLine),
                                Line(kSequencesLine), Ok, Line(kSequencesLine), Ok };
const char kEmitterTable[] = "table (emitter parameters) expected";
const char kEmitterTexture[] = "ERROR: emitter initialization: textureFileName hasn't been specified";
const Kind kEmitterParameters = { Arg(kEmitterTable), Arg(kEmitterTable), Arg(kEmitterTable), Arg(kEmitterTable),
                                  Arg(kEmitterTable), Arg(kEmitterTable), Arg(kEmitterTable), Raise(kEmitterTexture),
                                  Arg(kEmitterTable), Raise(kEmitterTexture) };
// The text of newText's positional form; a table that is no proxy is the
// options form (whose options are then not its last argument: no text).
const Kind kText = { Arg("string expected, got nil"), Ok, Ok, Ok, Ok, Ok, Ok, Ok,
                     Arg("string expected, got function"), Arg(kRemovedObject) };
// newText's fourth argument: a number is a width (then a height must
// follow), anything else the font.
const Kind kWidthOrFont = { Ok, Arg(kNumberNaN), Arg(kNumberInf), Arg(kNumberNegInf), Arg(kSizeHuge),
                            Arg(kSizeNegative), OkLogged, Ok, Ok, Ok };
// newOutline's image: a file name (a missing file is said), or a sheet;
// anything else gives no outline.
const Kind kOutlineSource = { Ok, Ok, Ok, Ok, Ok, Ok, OkLogged, Ok, Ok, Ok };
const char kTextureTable[] = "display.newTexture() requires a table";
const Kind kTextureParameters = { Line(kTextureTable), Line(kTextureTable), Line(kTextureTable),
                                  Line(kTextureTable), Line(kTextureTable), Line(kTextureTable),
                                  Line(kTextureTable), Line("display.newTexture() requires type field in parameters table"),
                                  Line(kTextureTable), Line("display.newTexture() requires type field in parameters table") };
const char kEffectTable[] = "Could not create custom effect. The definition is not a table";
const char kEffectCategory[] = "Could not create custom effect. The 'category' property is missing";
const Kind kEffectDefinition = { Logs(kEffectTable), Logs(kEffectTable), Logs(kEffectTable), Logs(kEffectTable),
                                 Logs(kEffectTable), Logs(kEffectTable), Logs(kEffectTable), Logs(kEffectCategory),
                                 Logs(kEffectTable), Logs(kEffectCategory) };
const Kind kEffectName = { Logs("Could not undefine custom effect: name is not a string"),
                           Logs("Could not undefine custom effect: name is not a string"),
                           Logs("Could not undefine custom effect: name is not a string"),
                           Logs("Could not undefine custom effect: name is not a string"),
                           Logs("Could not undefine custom effect: name is not a string"),
                           Logs("Could not undefine custom effect: name is not a string"),
                           Logs("Could not undefine custom effect (abc): bad category"),
                           Logs("Could not undefine custom effect: name is not a string"),
                           Logs("Could not undefine custom effect: name is not a string"),
                           Logs("Could not undefine custom effect: name is not a string") };
#define KEL_DEFINITION_KIND(fn)                                                                            \
    { Warn(fn " definition: table expected, got nil"), Warn(fn " definition: table expected, got number"), \
      Warn(fn " definition: table expected, got number"), Warn(fn " definition: table expected, got number"), \
      Warn(fn " definition: table expected, got number"), Warn(fn " definition: table expected, got number"), \
      Warn(fn " definition: table expected, got string"), Warn(fn " definition field 'name': string expected, got nil"), \
      Warn(fn " definition: table expected, got function"), Warn(fn " definition field 'name': string expected, got nil") }
const Kind kShellTransformDefinition = KEL_DEFINITION_KIND("graphics.defineShellTransform()");
const Kind kVertexExtensionDefinition = KEL_DEFINITION_KIND("graphics.defineVertexExtension()");
#undef KEL_DEFINITION_KIND
const char kSheetName[] = "string (filename) expected";
const Kind kImageSheetName = { Arg(kSheetName), Arg(kSheetName), Arg(kSheetName), Arg(kSheetName), Arg(kSheetName),
                               Arg(kSheetName), OkLogged, Arg(kSheetName), Arg(kSheetName), Arg(kSheetName) };
const char kSheetOptions[] = "table (options) expected";
// Options without frames make a sheet without frames.
const Kind kImageSheetOptions = { Arg(kSheetOptions), Arg(kSheetOptions), Arg(kSheetOptions), Arg(kSheetOptions),
                                  Arg(kSheetOptions), Arg(kSheetOptions), Arg(kSheetOptions), Ok,
                                  Arg(kSheetOptions), Ok };
// The frame of newOutline's sheet form: its integer, at least 1 (what is no
// number reads as 0); past the sheet it is refused.
const Kind kOutlineFrame = { Ok, Ok, Arg("frame 2147483647 is past the sheet's 4 frames"), Ok,
                             Arg("frame 2147483647 is past the sheet's 4 frames"), Ok, Ok, Ok, Ok, Ok };
const Kind kProfileListener = { Line("Profile entry expected to be function or table listener, got nil"),
                                Line("Profile entry expected to be function or table listener, got number"),
                                Line("Profile entry expected to be function or table listener, got number"),
                                Line("Profile entry expected to be function or table listener, got number"),
                                Line("Profile entry expected to be function or table listener, got number"),
                                Line("Profile entry expected to be function or table listener, got number"),
                                Line("Profile entry expected to be function or table listener, got string"),
                                Ok, Ok, Ok };
const Kind kCanvasInvalidate = { Ok, Warn("texture:invalidate() ignores its argument: string or table expected, got number"),
                                 Warn("texture:invalidate() ignores its argument: string or table expected, got number"),
                                 Warn("texture:invalidate() ignores its argument: string or table expected, got number"),
                                 Warn("texture:invalidate() ignores its argument: string or table expected, got number"),
                                 Warn("texture:invalidate() ignores its argument: string or table expected, got number"),
                                 Ok, Ok, Warn("texture:invalidate() ignores its argument: string or table expected, got function"),
                                 Ok };
const Kind kAttributeIndex = { Arg(kNumberNil), Arg(kNumberNaN), Arg(kNumberInf), Arg(kNumberNegInf), Arg(kIntHuge),
                               Warn("Index is non-positive"), Arg(kNumberString), Arg(kNumberTable),
                               Arg(kNumberFunction), Arg(kNumberTable) };
const Kind kAttributeName = { Arg("string expected, got nil"), Warn("No attribute named -nan."),
                              Warn("No attribute named inf."), Warn("No attribute named -inf."),
                              Warn("No attribute named 1e+300."), Warn("No attribute named -1."),
                              Warn("No attribute named abc."), Arg("string expected, got table"),
                              Arg("string expected, got function"), Arg("string expected, got table") };
// A value of an attribute: nil is 0.
const Kind kAttributeValue = { Ok, Arg(kNumberNaN), Arg(kNumberInf), Arg(kNumberNegInf), Arg(kRealHuge), Ok,
                               Arg(kNumberString), Arg(kNumberTable), Arg(kNumberFunction), Arg(kNumberTable) };

// What the properties take.
#define KEL_UNCHANGED(text) Warn("property '{key}' left unchanged: " text)
const Kind kReal = { KEL_UNCHANGED("number expected, got nil"), KEL_UNCHANGED("finite number expected, got nan"),
                     KEL_UNCHANGED("finite number expected, got inf"), KEL_UNCHANGED("finite number expected, got -inf"),
                     KEL_UNCHANGED("number from -3.40282e+38 to 3.40282e+38 expected, got 1e+300"), Ok,
                     KEL_UNCHANGED("number expected, got \"abc\""), KEL_UNCHANGED("number expected, got table"),
                     KEL_UNCHANGED("number expected, got function"), KEL_UNCHANGED("number expected, got table") };
const Kind kPropertySize = { KEL_UNCHANGED("number expected, got nil"), KEL_UNCHANGED("finite number expected, got nan"),
                             KEL_UNCHANGED("finite number expected, got inf"),
                             KEL_UNCHANGED("finite number expected, got -inf"),
                             KEL_UNCHANGED("number from 0 to 3.40282e+38 expected, got 1e+300"),
                             KEL_UNCHANGED("number from 0 to 3.40282e+38 expected, got -1"),
                             KEL_UNCHANGED("number expected, got \"abc\""), KEL_UNCHANGED("number expected, got table"),
                             KEL_UNCHANGED("number expected, got function"),
                             KEL_UNCHANGED("number expected, got table") };
// A level from 0 to 1: out of range, infinities included, it is clamped.
const Kind kLevel = { KEL_UNCHANGED("number expected, got nil"), KEL_UNCHANGED("finite number expected, got nan"), Ok, Ok,
                      Ok, Ok, KEL_UNCHANGED("number expected, got \"abc\""), KEL_UNCHANGED("number expected, got table"),
                      KEL_UNCHANGED("number expected, got function"), KEL_UNCHANGED("number expected, got table") };
// The number properties of display objects read a value that is no number
// as 0, as Lua converts it, and say nothing; NaN and the numbers they refuse
// are refused as above.
const Kind kPlainReal = { Ok, KEL_UNCHANGED("finite number expected, got nan"),
                          KEL_UNCHANGED("finite number expected, got inf"),
                          KEL_UNCHANGED("finite number expected, got -inf"),
                          KEL_UNCHANGED("number from -3.40282e+38 to 3.40282e+38 expected, got 1e+300"), Ok, Ok, Ok, Ok,
                          Ok };
const Kind kPlainSize = { Ok, KEL_UNCHANGED("finite number expected, got nan"),
                          KEL_UNCHANGED("finite number expected, got inf"),
                          KEL_UNCHANGED("finite number expected, got -inf"),
                          KEL_UNCHANGED("number from 0 to 3.40282e+38 expected, got 1e+300"),
                          KEL_UNCHANGED("number from 0 to 3.40282e+38 expected, got -1"), Ok, Ok, Ok, Ok };
const Kind kPlainLevel = { Ok, KEL_UNCHANGED("finite number expected, got nan"), Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok };
// A gradient channel: any finite number, whose byte wraps.
const Kind kWrappedChannel = { KEL_UNCHANGED("number expected, got nil"), KEL_UNCHANGED("finite number expected, got nan"),
                               KEL_UNCHANGED("finite number expected, got inf"),
                               KEL_UNCHANGED("finite number expected, got -inf"), Ok, Ok,
                               KEL_UNCHANGED("number expected, got \"abc\""), KEL_UNCHANGED("number expected, got table"),
                               KEL_UNCHANGED("number expected, got function"),
                               KEL_UNCHANGED("number expected, got table") };
// A shape's stroke width: its integer (a value that is no number is 0); a
// negative one is no stroke.
const Kind kStrokeWidth = { Ok, KEL_UNCHANGED("finite number expected, got nan"),
                            KEL_UNCHANGED("finite number expected, got inf"),
                            KEL_UNCHANGED("finite number expected, got -inf"),
                            KEL_UNCHANGED("integer from -2147483648 to 2147483647 expected, got 1e+300"), Ok, Ok, Ok,
                            Ok, Ok };
// Only a number (numeric strings are refused too), within the sheet.
const Kind kSheetFrame = { KEL_UNCHANGED("number expected, got nil"), KEL_UNCHANGED("finite number expected, got nan"),
                           KEL_UNCHANGED("finite number expected, got inf"),
                           KEL_UNCHANGED("finite number expected, got -inf"), Ok, Ok,
                           KEL_UNCHANGED("number expected, got \"abc\""), KEL_UNCHANGED("number expected, got table"),
                           KEL_UNCHANGED("number expected, got function"), KEL_UNCHANGED("number expected, got table") };
// A snapshot's named property: any value that names none of its values
// (another type included) gives the first of them.
#define KEL_FIRST(got) WarnSets("property '{key}' is no name (string expected, got " got ")")
const Kind kSnapshotName = { Ok, Ok, Ok, Ok, Ok, Ok, Ok, KEL_FIRST("table"), KEL_FIRST("function"), KEL_FIRST("table") };
#undef KEL_FIRST
const Kind kName = { Ok, Ok, Ok, Ok, Ok, Ok, Ok, KEL_UNCHANGED("string expected, got table"),
                     KEL_UNCHANGED("string expected, got function"), KEL_UNCHANGED("string expected, got table") };
const Kind kText2 = { KEL_UNCHANGED("string expected, got nil"), Ok, Ok, Ok, Ok, Ok, Ok,
                      KEL_UNCHANGED("string expected, got table"), KEL_UNCHANGED("string expected, got function"),
                      KEL_UNCHANGED("string expected, got table") };
const Kind kPropertyPaint = { Ok, KEL_UNCHANGED("finite number expected, got nan"), Ok, Ok, Ok, Ok,
                              KEL_UNCHANGED("paint expected, got \"abc\""), Ok, KEL_UNCHANGED("paint expected, got function"),
                              Ok };
const Kind kExtensionName = { KEL_UNCHANGED("string expected, got nil"), Warn("Unable to find attribute `-nan`"),
                              Warn("Unable to find attribute `inf`"), Warn("Unable to find attribute `-inf`"),
                              Warn("Unable to find attribute `1e+300`"), Warn("Unable to find attribute `-1`"),
                              Warn("Unable to find attribute `abc`"), KEL_UNCHANGED("string expected, got table"),
                              KEL_UNCHANGED("string expected, got function"), KEL_UNCHANGED("string expected, got table") };
const Kind kInstances = { KEL_UNCHANGED("number expected, got nil"), KEL_UNCHANGED("finite number expected, got nan"),
                          KEL_UNCHANGED("finite number expected, got inf"),
                          KEL_UNCHANGED("finite number expected, got -inf"),
                          KEL_UNCHANGED("integer from -2147483648 to 4294967295 expected, got 1e+300"),
                          Warn("Negative instance count"), KEL_UNCHANGED("number expected, got \"abc\""),
                          KEL_UNCHANGED("number expected, got table"), KEL_UNCHANGED("number expected, got function"),
                          KEL_UNCHANGED("number expected, got table") };
const char kAnchorRaise[] = "ERROR: o.{key} can only be set to a number.";
// An anchor: anything but a number raises, as it always has; with the
// anchors clamped (the default) a number out of 0..1 is brought into it.
const Kind kAnchor = { Raise(kAnchorRaise), Raise(kAnchorRaise), Ok, Ok, Ok, Ok, Raise(kAnchorRaise),
                       Raise(kAnchorRaise), Raise(kAnchorRaise), Raise(kAnchorRaise) };
// A paint's blend mode: a name, or a table of blend factors; anything else
// changes nothing.
const Kind kPaintBlendMode = { KEL_UNCHANGED("string or table expected, got nil"),
                               KEL_UNCHANGED("string or table expected, got nan"),
                               KEL_UNCHANGED("string or table expected, got inf"),
                               KEL_UNCHANGED("string or table expected, got -inf"),
                               KEL_UNCHANGED("string or table expected, got 1e+300"),
                               KEL_UNCHANGED("string or table expected, got -1"), Ok, Ok,
                               KEL_UNCHANGED("string or table expected, got function"), Ok };
const Kind kReadOnly = { Same, Same, Same, Same, Same, Same, Same, Same, Same, Same };
const char kSnapshotReadOnly[] = "the '{key}' property of snapshot objects is read-only";
const Kind kSnapshotReadOnlyKey = { Warn(kSnapshotReadOnly), Warn(kSnapshotReadOnly), Warn(kSnapshotReadOnly),
                                    Warn(kSnapshotReadOnly), Warn(kSnapshotReadOnly), Warn(kSnapshotReadOnly),
                                    Warn(kSnapshotReadOnly), Warn(kSnapshotReadOnly), Warn(kSnapshotReadOnly),
                                    Warn(kSnapshotReadOnly) };
#define KEL_CLEARS(got) WarnSets("property '{key}' is no colour array (table expected, got " got "): transparent black")
const Kind kClearColor = { Ok, KEL_CLEARS("nan"), KEL_CLEARS("inf"), KEL_CLEARS("-inf"), KEL_CLEARS("1e+300"),
                           KEL_CLEARS("-1"), KEL_CLEARS("\"abc\""), Ok, KEL_CLEARS("function"), Ok };
#undef KEL_CLEARS
#define KEL_REMOVES(got) WarnSets("property '{key}' is no effect name (string expected, got " got "): the effect is removed")
const Kind kEffect = { Ok, KEL_REMOVES("nan"), KEL_REMOVES("inf"), KEL_REMOVES("-inf"), KEL_REMOVES("1e+300"),
                       KEL_REMOVES("-1"), Ok, KEL_REMOVES("table"), KEL_REMOVES("function"), KEL_REMOVES("table") };
#undef KEL_REMOVES
// A group, else the value's truth (a removed group's table included).
const Kind kAbsolutePosition = { Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok, Ok };
// A sprite's time scale: a value that is no number is 0, below the least.
#define KEL_LEAST WarnSets("sprite.timeScale must be >= 0.05. Using 0.05")
const Kind kTimeScale = { KEL_LEAST, KEL_UNCHANGED("finite number expected, got nan"),
                          KEL_UNCHANGED("finite number expected, got inf"),
                          KEL_UNCHANGED("finite number expected, got -inf"),
                          KEL_UNCHANGED("number from -3.40282e+38 to 3.40282e+38 expected, got 1e+300"), KEL_LEAST,
                          KEL_LEAST, KEL_LEAST, KEL_LEAST, KEL_LEAST };
#undef KEL_LEAST
#undef KEL_UNCHANGED

struct Argument
{
    const char* valid;
    const Kind* kind;
};

// A function, or a method of the object the setup makes. name is what
// Lua's argument errors call it.
struct Function
{
    const char* name;
    const char* setup;
    const char* call;
    std::vector<Argument> arguments;
};

const char kRect[] = "o = display.newRect(10, 10, 4, 4)";
const char kSnapshot[] = "o = display.newSnapshot(8, 8)";
const char kMesh[] = "p = display.newMesh({ vertices = { 0, 0, 8, 0, 0, 8 }, uvs = { 0, 0, 1, 0, 0, 1 } }).path";
const char kCanvas[] = "t = graphics.newTexture({ type = 'canvas', width = 8, height = 8 })";
const char kExtension[] = "o = display.newRect(10, 10, 4, 4) o.fillExtension = 'sweep' ext = o.fillExtendedData "
                          "ext.instances = 2";

const std::vector<Function>& Functions()
{
    static const std::vector<Function> kFunctions = {
        // display: shapes, lines, meshes, groups, containers, snapshots, emitters
        { "newCircle", "", "display.newCircle", { { "10", &kCoordinateAfterParent }, { "10", &kCoordinate }, { "4", &kShapeSize } } },
        { "newPolygon", "", "display.newPolygon", { { "10", &kCoordinateAfterParent }, { "10", &kCoordinate },
              { "{ 0, 0, 8, 0, 0, 8 }", &kVertices }, { "false", &kTruth } } },
        { "newRect", "", "display.newRect", { { "10", &kCoordinateAfterParent }, { "10", &kCoordinate }, { "4", &kShapeSize },
              { "4", &kShapeSize } } },
        { "newRoundedRect", "", "display.newRoundedRect", { { "10", &kCoordinateAfterParent }, { "10", &kCoordinate },
              { "8", &kShapeSize }, { "8", &kShapeSize }, { "2", &kShapeSize } } },
        { "newLine", "", "display.newLine", { { "0", &kCoordinateAfterParent }, { "0", &kCoordinate }, { "10", &kCoordinate },
              { "10", &kCoordinate } } },
        { "newMesh", "", "display.newMesh", { { "{ vertices = { 0, 0, 8, 0, 0, 8 } }", &kMeshOptionsArgument } } },
        { "newGroup", "", "display.newGroup", { { "nil", &kAnything } } },
        { "newContainer", "", "display.newContainer", { { "8", &kSizeAfterParent }, { "8", &kSize } } },
        { "_newContainer", "", "display._newContainer", { { "8", &kSizeAfterParent }, { "8", &kSize } } },
        { "newSnapshot", "", "display.newSnapshot", { { "8", &kSnapshotSizeAfterParent }, { "8", &kSnapshotSize } } },
        { "newEmitter", "", "display.newEmitter",
              { { "{ textureFileName = 'sweep.png', maxParticles = 4, particleLifespan = 1 }", &kEmitterParameters } } },
        // display: images, text, sprites
        { "newImage", "", "display.newImage", { { "'sweep.png'", &kImageSource }, { "10", &kOptionalPosition },
              { "10", &kOptionalPosition } } },
        { "newImage", "", "display.newImage", { { "sheet", &kImageSource }, { "1", &kImageFrame } } },
        { "newImageRect", "", "(function(s, i) return display.newImageRect(s, i, 8, 8) end)",
              { { "sheet", &kImageRectSource }, { "1", &kImageRectFrame } } },
        { "newImageRect", "", "display.newImageRect", { { "'sweep.png'", &kImageRectSource },
              { "8", &kImageRectWidth }, { "8", &kImageRectHeight } } },
        { "newText", "", "display.newText", { { "'hi'", &kText }, { "10", &kCoordinate }, { "10", &kCoordinate },
              { "nil", &kWidthOrFont }, { "12", &kOptionalSize } } },
        { "newEmbossedText", "", "display.newEmbossedText", { { "'hi'", &kText }, { "10", &kCoordinate },
              { "10", &kCoordinate }, { "nil", &kWidthOrFont }, { "12", &kOptionalSize } } },
        { "newSprite", "", "display.newSprite", { { "sheet", &kSpriteSheet },
              { "{ start = 1, count = 4 }", &kSpriteSequences } } },
        // display: defaults, services
        { "getDefault", "", "display.getDefault", { { "'anchorX'", &kDefaultKeyGet } } },
        { "setDefault", "", "display.setDefault", { { "'anchorX'", &kDefaultKeySet }, { "0.5", &kCoordinate } } },
        { "setDefault", "", "display.setDefault", { { "'fillColor'", &kDefaultKeySet }, { "1", &kChannel },
              { "1", &kChannel }, { "1", &kChannel } } },
        { "setDefault", "", "display.setDefault", { { "'depthClearValue'", &kDefaultKeySet }, { "1", &kDepthValue } } },
        { "setStatusBar", "", "display.setStatusBar", { { "display.HiddenStatusBar", &kStatusBarMode } } },
        { "capture", kRect, "display.capture", { { "o", &kCaptureObject }, { "false", &kAnything } } },
        { "captureBounds", "", "display.captureBounds",
              { { "{ xMin = 0, yMin = 0, xMax = 8, yMax = 8 }", &kCaptureBounds }, { "false", &kAnything } } },
        { "captureScreen", "", "display.captureScreen", { { "false", &kAnything } } },
        { "save", kRect, "display.save", { { "o", &kCaptureObject }, { "'sweep-save.png'", &kSaveName } } },
        { "colorSample", "", "display.colorSample", { { "1", &kPlainNumber }, { "1", &kPlainNumber },
              { "function() end", &kColorSampleListener } } },
        { "setDrawMode", "", "display.setDrawMode", { { "'default'", &kAnything } } },
        { "enableStatistics", "", "display.enableStatistics", { { "false", &kTruth } } },
        { "getStatistics", "", "display.getStatistics", { { "{}", &kAnything } } },
        { "getSums", "", "display.getSums", { { "{}", &kAnything } } },
        { "getTimings", "", "display.getTimings", { { "{}", &kAnything }, { "'none'", &kAnything } } },
        { "_allocateProfile", "", "display._allocateProfile", { { "'sweep'", &kAnything } } },
        { "_beginProfile", "", "display._beginProfile", { { "999", &kAnything } } },
        { "_addProfileEntry", "", "display._addProfileEntry", { { "display.HiddenStatusBar", &kAnything },
              { "function() end", &kProfileListener } } },
        { "_endProfile", "", "display._endProfile", { { "display.HiddenStatusBar", &kAnything } } },
        // graphics
        { "newMask", "", "graphics.newMask", { { "'sweep.png'", &kAnything }, { "nil", &kAnything } } },
        { "newGradient", "", "graphics.newGradient", { { "{ 1, 0, 0 }", &kTable }, { "{ 0, 0, 1 }", &kTable },
              { "'down'", &kOnlyString } } },
        { "newImageSheet", "", "graphics.newImageSheet", { { "'sweep.png'", &kImageSheetName },
              { "{ width = 4, height = 4, numFrames = 4 }", &kImageSheetOptions } } },
        { "defineEffect", "", "graphics.defineEffect", { { "{}", &kEffectDefinition } } },
        { "undefineEffect", "", "graphics.undefineEffect", { { "'filter.custom.none'", &kEffectName } } },
        { "listEffects", "", "graphics.listEffects", { { "'filter'", &kNameOrAnything } } },
        { "defineShellTransform", "", "graphics.defineShellTransform",
              { { "{ name = 'sweepShell' }", &kShellTransformDefinition } } },
        { "defineVertexExtension", "", "graphics.defineVertexExtension",
              { { "{ name = 'sweepAgain', { name = 'b', type = 'float' } }", &kVertexExtensionDefinition } } },
        { "newOutline", "", "graphics.newOutline", { { "1", &kCoordinate }, { "sheet", &kOutlineSource },
              { "1", &kOutlineFrame } } },
        { "newTexture", "", "graphics.newTexture", { { "{ type = 'canvas', width = 8, height = 8 }", &kTextureParameters } } },
        { "releaseTextures", "", "graphics.releaseTextures", { { "'none'", &kAnything } } },
        { "getFontMetrics", "", "graphics.getFontMetrics", { { "nil", &kFont }, { "12", &kFontMetricsSize } } },
        // display object methods
        { "translate", kRect, "o:translate", { { "1", &kCoordinate }, { "1", &kCoordinate } } },
        { "scale", kRect, "o:scale", { { "1", &kCoordinate }, { "1", &kCoordinate } } },
        { "rotate", kRect, "o:rotate", { { "1", &kCoordinate } } },
        { "localToContent", kRect, "o:localToContent", { { "1", &kCoordinate }, { "1", &kCoordinate } } },
        { "contentToLocal", kRect, "o:contentToLocal", { { "1", &kPlainNumber }, { "1", &kPlainNumber } } },
        { "setMask", kRect, "o:setMask", { { "nil", &kMaskPath } } },
        { "_setHasListener", kRect, "o:_setHasListener", { { "'tap'", &kAnything }, { "true", &kTruth } } },
        { "insert", "o = display.newGroup() c = display.newRect(0, 0, 2, 2)", "o:insert", { { "c", &kInsertChild } } },
        { "remove", "o = display.newGroup() o:insert(display.newRect(0, 0, 2, 2))", "o:remove",
              { { "1", &kRemoveChild } } },
        { "setFocus", "o = display.getCurrentStage() c = display.newRect(0, 0, 2, 2)", "o:setFocus",
              { { "c", &kFocus } } },
        { "setFillColor", kRect, "o:setFillColor", { { "1", &kFillColor }, { "0", &kChannel }, { "0", &kChannel },
              { "1", &kChannel } } },
        { "setStrokeColor", kRect, "o:setStrokeColor", { { "1", &kChannel }, { "0", &kChannel }, { "0", &kChannel } } },
        { "setFillVertexColor", kRect, "o:setFillVertexColor", { { "1", &kVertexColorIndex }, { "1", &kChannel } } },
        { "setStrokeVertexColor", "o = display.newRect(10, 10, 4, 4) o.strokeWidth = 2", "o:setStrokeVertexColor",
              { { "1", &kVertexColorIndex }, { "1", &kChannel } } },
        { "append", "o = display.newLine(0, 0, 10, 10)", "o:append", { { "20", &kCoordinate }, { "20", &kCoordinate } } },
        { "setStrokeColor", "o = display.newLine(0, 0, 10, 10)", "o:setStrokeColor", { { "1", &kChannel },
              { "0", &kChannel }, { "0", &kChannel } } },
        { "setStroke", "o = display.newLine(0, 0, 10, 10)", "o:setStroke", { { "1", &kPaint } } },
        { "setStrokeVertexColor", "o = display.newLine(0, 0, 10, 10)", "o:setStrokeVertexColor",
              { { "1", &kVertexColorIndex }, { "1", &kChannel } } },
        { "setText", "o = display.newEmbossedText('hi', 10, 10)", "o:setText", { { "'ho'", &kString } } },
        { "setSize", "o = display.newEmbossedText('hi', 10, 10)", "o:setSize", { { "12", &kSize } } },
        { "setEmbossColor", "o = display.newEmbossedText('hi', 10, 10)", "o:setEmbossColor",
              { { "{ highlight = { r = 1 } }", &kAnything } } },
        { "setFrame", "o = display.newSprite(sheet, { start = 1, count = 4 })", "o:setFrame", { { "2", &kSetFrame } } },
        { "useFrameForAnchors", "o = display.newSprite(sheet, { start = 1, count = 4 })", "o:useFrameForAnchors",
              { { "2", &kAnchorFrame } } },
        { "setSequence", "o = display.newSprite(sheet, { start = 1, count = 4 })", "o:setSequence",
              { { "'x'", &kStringOrNil } } },
        { "invalidate", kSnapshot, "o:invalidate", { { "'canvas'", &kNameOrAnything } } },
        // path, texture and vertex extension methods
        { "setVertex", kMesh, "p:setVertex", { { "1", &kMeshIndex }, { "1", &kCoordinate }, { "1", &kCoordinate } } },
        { "getVertex", kMesh, "p:getVertex", { { "1", &kGetVertexIndex } } },
        { "setUV", kMesh, "p:setUV", { { "1", &kMeshIndex }, { "1", &kCoordinate }, { "1", &kCoordinate } } },
        { "getUV", kMesh, "p:getUV", { { "1", &kGetUVIndex } } },
        { "update", kMesh, "p:update", { { "{}", &kTable } } },
        { "setBackground", kCanvas, "t:setBackground", { { "1", &kChannel }, { "0", &kChannel }, { "0", &kChannel } } },
        { "draw", "t = graphics.newTexture({ type = 'canvas', width = 8, height = 8 }) c = display.newRect(0, 0, 2, 2)",
              "t:draw", { { "c", &kInsertChild } } },
        { "invalidate", kCanvas, "t:invalidate", { { "'cache'", &kCanvasInvalidate } } },
        { "newCaptureEvent", "t = graphics.newTexture({ type = 'capture', width = 8, height = 8 })",
              "t:newCaptureEvent", { { "1", &kCoordinateAfterParent }, { "1", &kCoordinate } } },
        { "setAttributeValue", kExtension, "ext:setAttributeValue", { { "1", &kAttributeIndex },
              { "'a'", &kAttributeName }, { "1", &kAttributeValue } } },
        { "getAttributeDetails", kExtension, "ext:getAttributeDetails", { { "'a'", &kAttributeName } } },
    };
    return kFunctions;
}

// A property of the object (or adapter) the setup makes as `o`, with a
// value it takes.
struct Property
{
    const char* setup;
    const char* key;
    const Kind* kind;
};

const char kLine[] = "o = display.newLine(0, 0, 10, 10)";
const char kTextSetup[] = "o = display.newText('hi', 10, 10)";
const char kSprite[] = "o = display.newSprite(sheet, { start = 1, count = 4 })";
const char kCanvasTexture[] = "o = graphics.newTexture({ type = 'canvas', width = 8, height = 8 })";
const char kEmitter[] = "o = display.newEmitter({ textureFileName = 'sweep.png', maxParticles = 4, particleLifespan = 1 })";

const std::vector<Property>& Properties()
{
    static const std::vector<Property> kProperties = {
        // every display object
        { kRect, "isVisible", &kTruth }, { kRect, "isHitTestable", &kTruth }, { kRect, "alpha", &kPlainLevel },
        { kRect, "parent", &kReadOnly }, { kRect, "stage", &kReadOnly }, { kRect, "x", &kPlainReal },
        { kRect, "y", &kPlainReal },
        { kRect, "anchorX", &kAnchor }, { kRect, "anchorY", &kAnchor }, { kRect, "stageBounds", &kReadOnly },
        { kRect, "maskX", &kPlainReal }, { kRect, "maskY", &kPlainReal }, { kRect, "maskScaleX", &kPlainReal },
        { kRect, "maskScaleY", &kPlainReal }, { kRect, "maskRotation", &kPlainReal },
        { kRect, "isHitTestMasked", &kTruth },
        { kRect, "xScale", &kPlainReal }, { kRect, "yScale", &kPlainReal }, { kRect, "rotation", &kPlainReal },
        { kRect, "width", &kPlainReal }, { kRect, "height", &kPlainReal },
        // groups
        { "o = display.newGroup()", "anchorChildren", &kTruth },
        // shapes
        { kRect, "fill", &kPropertyPaint }, { kRect, "stroke", &kPropertyPaint }, { kRect, "blendMode", &kName },
        { kRect, "strokeWidth", &kStrokeWidth }, { kRect, "innerStrokeWidth", &kStrokeWidth },
        { kRect, "fillExtension", &kExtensionName }, { kRect, "strokeExtension", &kExtensionName },
        // lines
        { kLine, "setColor", &kReadOnly }, { kLine, "append", &kReadOnly }, { kLine, "blendMode", &kName },
        { kLine, "width", &kPlainSize }, { kLine, "strokeWidth", &kPlainSize }, { kLine, "stroke", &kPropertyPaint },
        { kLine, "anchorSegments", &kTruth }, { kLine, "strokeVertexCount", &kReadOnly },
        { kLine, "strokeExtension", &kExtensionName },
        // text (an embossed text writes as a text)
        { kTextSetup, "text", &kText2 }, { kTextSetup, "size", &kPlainSize },
        { "o = display.newEmbossedText('hi', 10, 10)", "size", &kPlainSize },
        // sprites
        { kSprite, "timeScale", &kTimeScale }, { kSprite, "frame", &kReadOnly }, { kSprite, "numFrames", &kReadOnly },
        { kSprite, "isPlaying", &kReadOnly }, { kSprite, "sequence", &kReadOnly },
        // emitters
        { kEmitter, "absolutePosition", &kAbsolutePosition }, { kEmitter, "gravityx", &kPlainReal },
        { kEmitter, "startColorAlpha", &kPlainReal }, { kEmitter, "emissionRateInParticlesPerSeconds", &kPlainReal },
        { kEmitter, "particleLifespan", &kPlainReal }, { kEmitter, "duration", &kPlainReal },
        { kEmitter, "maxParticles", &kReadOnly }, { kEmitter, "state", &kReadOnly },
        // snapshots
        { kSnapshot, "group", &kSnapshotReadOnlyKey }, { kSnapshot, "invalidate", &kSnapshotReadOnlyKey },
        { kSnapshot, "canvas", &kSnapshotReadOnlyKey }, { kSnapshot, "textureFilter", &kSnapshotName },
        { kSnapshot, "textureWrapX", &kSnapshotName }, { kSnapshot, "textureWrapY", &kSnapshotName },
        { kSnapshot, "clearColor", &kClearColor }, { kSnapshot, "canvasMode", &kSnapshotName },
        // paints
        { "s = display.newRect(10, 10, 4, 4) o = s.fill", "r", &kLevel },
        { "s = display.newRect(10, 10, 4, 4) o = s.fill", "a", &kLevel },
        { "s = display.newRect(10, 10, 4, 4) o = s.fill", "effect", &kEffect },
        { "s = display.newRect(10, 10, 4, 4) o = s.fill", "blendMode", &kPaintBlendMode },
        { "s = display.newRect(10, 10, 4, 4) o = s.fill", "blendEquation", &kName },
        { "s = display.newImageRect('sweep.png', 8, 8) o = s.fill", "x", &kReal },
        { "s = display.newImageRect('sweep.png', 8, 8) o = s.fill", "scaleX", &kReal },
        { "s = display.newImageRect('sweep.png', 8, 8) o = s.fill", "rotation", &kReal },
        { "s = display.newRect(10, 10, 4, 4) s.fill = { type = 'gradient', color1 = { 1, 0, 0 }, "
          "color2 = { 0, 0, 1 } } o = s.fill", "g1", &kWrappedChannel },
        { "s = display.newImageRect(sheet, 2, 4, 4) o = s.fill", "frame", &kSheetFrame },
        // textures
        { kCanvasTexture, "width", &kPropertySize }, { kCanvasTexture, "height", &kPropertySize },
        { kCanvasTexture, "anchorX", &kReal }, { kCanvasTexture, "anchorY", &kReal },
        { kCanvasTexture, "pixelWidth", &kReadOnly }, { kCanvasTexture, "filename", &kReadOnly },
        // paths
        { "s = display.newCircle(10, 10, 4) o = s.path", "radius", &kPropertySize },
        { "s = display.newRect(10, 10, 4, 4) o = s.path", "x1", &kReal },
        { "s = display.newRect(10, 10, 4, 4) o = s.path", "width", &kPropertySize },
        { "s = display.newRoundedRect(10, 10, 8, 8, 2) o = s.path", "width", &kPropertySize },
        { "s = display.newRoundedRect(10, 10, 8, 8, 2) o = s.path", "radius", &kReal },
        { "s = display.newRect(10, 10, 4, 4) o = s.path", "type", &kReadOnly },
        // effect parameters and vertex extensions
        { "s = display.newRect(10, 10, 4, 4) s.fill.effect = 'filter.brightness' o = s.fill.effect", "intensity",
          &kReal },
        { "s = display.newRect(10, 10, 4, 4) s.fill.effect = 'filter.chromaKey' o = s.fill.effect", "sensitivity",
          &kReal },
        { "s = display.newRect(10, 10, 4, 4) s.fillExtension = 'sweep' o = s.fillExtendedData", "instances",
          &kInstances },
    };
    return kProperties;
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Whether the log holds a line with prefix and the script's position, with
// text later in the line.
bool Logged(const std::string& log, const char* prefix, const std::string& text, bool positioned = true)
{
    const std::string lead = std::string(prefix) + (positioned ? "sweep.lua:1: " : "");
    for (size_t at = log.find(lead); at != std::string::npos; at = log.find(lead, at + 1))
    {
        const size_t end = log.find('\n', at);
        if (log.substr(at, end == std::string::npos ? std::string::npos : end - at).find(text) != std::string::npos)
        {
            return true;
        }
    }
    return false;
}

class Sweep
{
public:
    Sweep() : g(64, 64, PixelContent(64, 64))
    {
        if (!g.IsValid())
        {
            return;
        }
        // The files display.save writes (named after bad values too) go to
        // the game's own folder, which goes with the game.
        const char* data = getenv("XDG_DATA_HOME");
        fOldDataHome = data ? data : "";
        fHadDataHome = nullptr != data;
        setenv("XDG_DATA_HOME", g.Path().c_str(), 1);
        g.WritePNG("sweep.png", 16, 4, 0xC86432FFu);
        const std::string made = g.Try(
            "sheet = graphics.newImageSheet('sweep.png', { width = 4, height = 4, numFrames = 4 })\n"
            "graphics.defineVertexExtension({ name = 'sweep', { name = 'a', type = 'float', instanced = true } })\n"
            "removed = display.newRect(0, 0, 4, 4) removed:removeSelf() collectgarbage('collect')");
        EXPECT_EQ("", made);
    }

    ~Sweep()
    {
        if (fHadDataHome)
        {
            setenv("XDG_DATA_HOME", fOldDataHome.c_str(), 1);
        }
        else
        {
            unsetenv("XDG_DATA_HOME");
        }
    }

    // Runs one line of Lua as the chunk "sweep.lua"; answers its error ("" for
    // none) and keeps what it logged.
    std::string Run(const std::string& line)
    {
        lua_State* L = g.L();
        Kel_LogSetSink(kKel_LogSinkStandardOutput);
        testing::internal::CaptureStdout();
        const int top = lua_gettop(L);
        std::string error;
        if (0 != luaL_loadbuffer(L, line.data(), line.size(), "@sweep.lua") || 0 != lua_pcall(L, 0, 0, 0))
        {
            error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
        }
        const bool balanced = lua_gettop(L) == top + (error.empty() ? 0 : 1);
        lua_settop(L, top);
        log = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(balanced) << line;
        return error;
    }

    int StageChildren() { return g.Display().GetStage()->NumChildren(); }

    // Takes away what a case left on the stage.
    void Clear()
    {
        Run("local s = display.getCurrentStage() for i = s.numChildren, 1, -1 do s[i]:removeSelf() end "
            "o, p, t, c, s, ext = nil, nil, nil, nil, nil, nil");
        if (++fCases % 25 == 0)
        {
            Run("collectgarbage()");
        }
    }

    // Checks what happened against row; what is the case's description.
    void Expect(const Row& row, const std::string& error, const std::string& name, int argument,
                const std::string& key, const std::string& what)
    {
        const std::string text = Replace(row.text, "{key}", key);
        switch (row.outcome)
        {
            case kAccepts:
            case kIgnores:
                EXPECT_EQ("", error) << what;
                EXPECT_FALSE(Contains(log, "WARNING: ") || Contains(log, "ERROR: ")) << what << "\n" << log;
                break;
            case kAcceptsLogged:
                EXPECT_EQ("", error) << what;
                break;
            case kArgError:
            {
                const std::string lead = "sweep.lua:1: bad argument #" + std::to_string(argument) + " to '" + name + "' (";
                EXPECT_EQ(0u, error.find(lead)) << what << ": " << error;
                if ('~' == text[0])
                {
                    EXPECT_TRUE(Contains(error, text.substr(1))) << what << ": " << error;
                }
                else
                {
                    EXPECT_EQ(lead + text + ")", error) << what;
                }
                break;
            }
            case kRaises:
                EXPECT_EQ(0u, error.find("sweep.lua:1: ")) << what << ": " << error;
                EXPECT_TRUE(Contains(error, text)) << what << ": " << error;
                break;
            case kErrorLine:
                EXPECT_EQ("", error) << what;
                EXPECT_TRUE(Logged(log, "ERROR: ", text)) << what << ": " << log;
                break;
            case kLogsError:
                EXPECT_EQ("", error) << what;
                EXPECT_TRUE(Logged(log, "ERROR: ", text, false)) << what << ": " << log;
                break;
            case kWarns:
            case kWarnsAndSets:
                EXPECT_EQ("", error) << what;
                EXPECT_TRUE(Logged(log, "WARNING: ", text)) << what << ": " << log;
                break;
        }
    }

    HeadlessGame g;
    std::string log;

private:
    int fCases = 0;
    std::string fOldDataHome;
    bool fHadDataHome = false;
};

std::string CallOf(const Function& f, int replaced, BadValue bad)
{
    std::ostringstream call;
    call << f.call << "(";
    for (size_t i = 0; i < f.arguments.size(); ++i)
    {
        call << (i ? ", " : "") << (int(i) == replaced ? kBadLua[bad] : f.arguments[i].valid);
    }
    call << ")";
    return call.str();
}

TEST(BadArgumentsSweep, EveryFunctionAnswersEveryBadArgumentClearly)
{
    Sweep sweep;
    KEL_REQUIRE_HEADLESS_GAME(sweep.g);
    for (const Function& f : Functions())
    {
        // The valid call works, and the cases below differ from it in one
        // argument only.
        ASSERT_EQ("", sweep.Run(f.setup)) << f.setup;
        ASSERT_EQ("", sweep.Run(CallOf(f, -1, kBadNil))) << CallOf(f, -1, kBadNil) << "\n" << sweep.log;
        sweep.Clear();
        for (size_t a = 0; a < f.arguments.size(); ++a)
        {
            for (int b = 0; b < kBadCount; ++b)
            {
                const std::string call = CallOf(f, int(a), BadValue(b));
                ASSERT_EQ("", sweep.Run(f.setup)) << f.setup;
                const int children = sweep.StageChildren();
                const std::string error = sweep.Run(call);
                const Row& row = (*f.arguments[a].kind)[size_t(b)];
                sweep.Expect(row, error, f.name, int(a) + 1, "", call);
                if (kArgError == row.outcome || kRaises == row.outcome || kErrorLine == row.outcome)
                {
                    // A refused call leaves the display tree as it was.
                    EXPECT_EQ(children, sweep.StageChildren()) << call;
                }
                sweep.Clear();
            }
        }
    }
}

TEST(BadArgumentsSweep, EveryPropertyRefusesBadValuesAndKeepsItsValue)
{
    Sweep sweep;
    KEL_REQUIRE_HEADLESS_GAME(sweep.g);
    // The property's values (a table read anew each time counts by its
    // type) and the whole object's property dump.
    const char kState[] = "local v = { o['%s'] } local d = o._properties "
                          "for i = 1, #v do v[i] = type(v[i]) == 'table' and 'table' or tostring(v[i]) end "
                          "%s = table.concat(v, ',') .. ' | ' .. tostring(d)";
    for (const Property& p : Properties())
    {
        for (int b = 0; b < kBadCount; ++b)
        {
            const std::string write = std::string("o.") + p.key + " = " + kBadLua[b];
            ASSERT_EQ("", sweep.Run(p.setup)) << p.setup;
            char before[512];
            snprintf(before, sizeof(before), kState, p.key, "sweepBefore");
            ASSERT_EQ("", sweep.Run(before)) << p.setup << " " << p.key;
            const std::string error = sweep.Run(write);
            const std::string logged = sweep.log;
            const Row& row = (*p.kind)[size_t(b)];
            sweep.Expect(row, error, "", 0, p.key, std::string(p.setup) + "; " + write);
            if (kWarns == row.outcome || kIgnores == row.outcome || kRaises == row.outcome)
            {
                // Refused: the object is as it was.
                char after[512];
                snprintf(after, sizeof(after), kState, p.key, "sweepAfter");
                ASSERT_EQ("", sweep.Run(after));
                lua_getglobal(sweep.g.L(), "sweepBefore");
                lua_getglobal(sweep.g.L(), "sweepAfter");
                EXPECT_STREQ(lua_tostring(sweep.g.L(), -2), lua_tostring(sweep.g.L(), -1)) << write << "\n" << logged;
                lua_pop(sweep.g.L(), 2);
            }
            sweep.Clear();
        }
    }
}

} // namespace
