/*
** A test plugin in C that makes custom display objects of every kind, built
** against the public headers only and loaded by `require "plugin.objects"`.
**
** objects.push(kind, hooks, ...) pushes an object of the kind ("Rect",
** "Group", ...) made by the display constructor from the remaining
** arguments, hooked as the hooks table says; nothing when the push fails.
** Fields of the hooks table (method names separated by spaces):
**   name           the label of the object's log lines
**   before, after  methods whose before or after callback logs its call
**   skipBase, closeHandles, earlyResult, noEarlyReturn, earlyReturnOnZero
**                  methods with that flag set
**   result         { Method = n }: what a boolean before-callback writes
**   afterResult    { Method = n }: what a boolean after-callback writes
**   answer         the number the native property "answer" holds
**   valuePush, valueReport
**                  values the Value callback pushes for "answer", and the
**                  count it reports (over- and under-reports)
**   adjust         what AdjustTransform adds to the matrix's translation x
**   replace        OnCreate replaces the user data by a copy
**   present        methods in the list with every field 0
**   setKey         the property SetValue takes (default "answer")
**   shared         the object uses the stream shared by every such object
**   raw            the methods field of the push parameters is null
**   message        the first Prepare before-callback sends the object the
**                  message 1, 2, 3
**   callerScope    OnMessage's handle lives in the sender's scope
** objects.log() answers the log and empties it; objects.live() the number
** of objects not yet finalized; objects.releaseShared() lets the plugin's
** own reference to the shared stream go.
*/
#include "ZolvinPlugin.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Method indices run from 1 to 23 and index 0 is unused, so every method has its own bit in an
   unsigned mask and its own slot in the per-method arrays and in Push's node array. */
#define METHODS 24

/* Per-object settings parsed from the hooks table. The pointer is handed to the push call as the
   object's user data, and every callback casts its ud back to it. */
typedef struct Config
{
    char name[32];
    /* Bit masks where bit i means the method whose kZolvinObjectMethod value is i; MethodMask
       fills them from the space-separated names. */
    unsigned before, after, skipBase, closeHandles, earlyResult, noEarlyReturn, earlyReturnOnZero;
    int result[METHODS];
    int afterResult[METHODS];
    /* Set to 1 where the hooks table gave a number, so a configured 0 differs from no value and
       Boolean only overwrites the engine's result when the flag is set. */
    int hasResult[METHODS];
    int hasAfterResult[METHODS];
    double answer;
    int valuePush, valueReport;
    float adjust;
    unsigned present;
    char setKey[32];
    /* replaced is 1 only on a copy made by OnCreate; finalized is set by OnFinalize, or on the
       original when OnCreate replaces it, so a later callback on it prints AFTER FINALIZE. */
    int replace, replaced, message, callerScope, finalized;
    /* Handle noted by a closeHandles method's before-callback, checked and cleared in its
       after-callback. */
    ZolvinHandle lastHandle;
    struct Config* nextConfig; /* every config made, freed at exit */
} Config;

/* Looked up directly by kZolvinObjectMethod values in Enter, PairOf and BuildList, so the order
   must agree with those constants. */
static const char* const kNames[METHODS] = {
    "",          "Draw",        "CanCull",         "CanHitTest",      "OnMessage",   "SetValue",
    "Value",     "OnFinalize",  "AddedToParent",   "WillMoveOffscreen", "AdjustTransform", "GetSelfBounds",
    "GetAnchorBounds", "HitTest", "OnCreate",      "Prepare",         "RemovedFromParent", "Rotate",
    "Scale",     "Translate",   "UpdateTransform", "DidMoveOnscreen", "DidInsert",   "DidRemove",
};

/* Growing NUL-terminated buffer; sLogUsed counts text without the terminator, sLogSize the
   allocation. */
static char* sLog = NULL;
static size_t sLogUsed = 0, sLogSize = 0;
/* Objects pushed and not yet finalized: raised before each push, lowered in OnFinalize or when a
   push fails before OnCreate ran. */
static int sLive = 0;
/* Registry reference to the shared method stream, or -1 when none is held. */
static int sSharedRef = -1;
/* Set by OnCreate so Push can tell whether a failed push still handed its config to an object. */
static int sCreatedInPush = 0;
/* Handle that OnMessage last received, read back by PrepareBefore after the send returns. */
static ZolvinHandle sMessageHandle = 0;
/* Head of the list of every config, newest first, linked through nextConfig. */
static Config* sConfigs = NULL;

/* Runs at process exit, registered by the first NewConfig, and also releases the log buffer. */
static void FreeConfigs(void)
{
    while (sConfigs)
    {
        Config* next = sConfigs->nextConfig;
        free(sConfigs);
        sConfigs = next;
    }
    free(sLog);
    sLog = NULL;
}

/* Configs live until the process ends, so that a callback reaching an
** object after its OnFinalize is seen (and reported) rather than reading
** freed memory. */
static Config* NewConfig(void)
{
    /* calloc zeroes every field, so masks, flags and counts all start at 0 and the name starts
       empty. */
    Config* c = (Config*)calloc(1, sizeof *c);
    /* The list is empty only before the first config, so atexit is registered once. */
    if (!sConfigs)
    {
        atexit(FreeConfigs);
    }
    c->nextConfig = sConfigs;
    sConfigs = c;
    return c;
}

static void Log(const char* format, ...) ZOLVIN_PRINTF_LIKE(1, 2);
static void Log(const char* format, ...)
{
    /* Lines longer than 255 characters are cut by vsnprintf. */
    char line[256];
    size_t length;
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    length = strlen(line);
    /* Growth starts at 4096 and doubles until the line fits; with 4096 allocated and 4090 used, a
       20-character line needs 4111 bytes, so the buffer becomes 8192. */
    if (sLogUsed + length + 1 > sLogSize)
    {
        size_t size = sLogSize ? 2 * sLogSize : 4096;
        char* grown;
        while (size < sLogUsed + length + 1)
        {
            size *= 2;
        }
        grown = (char*)realloc(sLog, size);
        /* On a failed realloc the line is dropped and the old buffer and its contents stay as they
           were. */
        if (!grown)
        {
            return;
        }
        sLog = grown;
        sLogSize = size;
    }
    /* The terminator is copied but not counted, so the next line overwrites it and the buffer
       stays one string. */
    memcpy(sLog + sLogUsed, line, length + 1);
    sLogUsed += length;
}

/* Turns a space-separated list of method names into a mask; "Draw Value" sets bits 1 and 6, giving
   0x42. Unknown words, words of 32 or more characters and a missing field add nothing. */
static unsigned MethodMask(lua_State* L, int hooks, const char* field)
{
    unsigned mask = 0;
    const char* text;
    lua_getfield(L, hooks, field);
    text = lua_tostring(L, -1);
    while (text && *text)
    {
        char word[32];
        size_t n = strcspn(text, " ");
        int i;
        if (n > 0 && n < sizeof word)
        {
            memcpy(word, text, n);
            word[n] = 0;
            /* Starting at 1 keeps the empty name at index 0 from ever matching. */
            for (i = 1; i < METHODS; i++)
            {
                if (0 == strcmp(word, kNames[i]))
                {
                    mask |= 1u << i;
                }
            }
        }
        /* Skips the word, then any run of spaces, so leading and repeated spaces yield empty words
           that are ignored. */
        text += n;
        text += strspn(text, " ");
    }
    lua_pop(L, 1);
    return mask;
}

/* Fills values and has for each method name present as a number in the table field; a field that
   is not a table leaves both arrays untouched. The stack is left as it was found. */
static void Results(lua_State* L, int hooks, const char* field, int* values, int* has)
{
    int i;
    lua_getfield(L, hooks, field);
    if (lua_istable(L, -1))
    {
        for (i = 1; i < METHODS; i++)
        {
            lua_getfield(L, -1, kNames[i]);
            if (lua_isnumber(L, -1))
            {
                values[i] = (int)lua_tointeger(L, -1);
                has[i] = 1;
            }
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

#define IS(mask, method) (0 != ((mask) & (1u << (method))))

/* ------------------------------------------------------------------------
** Callbacks: each logs "name Method phase" and what it saw. */

static const char* Phase(const Config* c, int method, ZolvinHandle h)
{
    /* A before-callback's handle is the last one noted. */
    (void)method;
    /* Answers "again" when h is the handle last noted in the config, otherwise "fresh". */
    return c->lastHandle == h ? "again" : "fresh";
}

/* Shared start of every before- and after-callback: it reports a config used after finalization on
   stdout, flushing at once so the report survives a later crash, then writes the log line for the
   call. */
static void Enter(Config* c, int method, ZolvinHandle h, const char* phase)
{
    if (c->finalized)
    {
        printf("AFTER FINALIZE %s %s\n", c->name, kNames[method]);
        fflush(stdout);
    }
    /* For a closeHandles method the after-phase logs closed=1 when ZolvinObjectInvalidate answers
       0 for the noted before-handle, and differs=1 when the engine passed a new handle. It then
       clears the note and skips the ordinary line. */
    if (0 == strcmp(phase, "after") && IS(c->closeHandles, method) && c->lastHandle)
    {
        /* With closeHandles the before-handle is dead by now. */
        Log("%s %s after closed=%d differs=%d\n", c->name, kNames[method], 0 == ZolvinObjectInvalidate(c->lastHandle),
            c->lastHandle != h);
        c->lastHandle = 0;
        return;
    }
    (void)Phase;
    if (IS(c->closeHandles, method))
    {
        /* Any phase that reaches this point notes its handle, so the matching after-phase has one
           to compare. */
        c->lastHandle = h;
    }
    /* Per-frame methods log once per phase. */
    if (method == kZolvinObjectMethodDraw || method == kZolvinObjectMethodPrepare ||
        method == kZolvinObjectMethodUpdateTransform || method == kZolvinObjectMethodCanCull ||
        method == kZolvinObjectMethodCanHitTest || method == kZolvinObjectMethodGetSelfBounds ||
        method == kZolvinObjectMethodGetAnchorBounds || method == kZolvinObjectMethodAdjustTransform)
    {
        /* The key is searched for in the whole log, so each per-frame method logs once per phase
           and config name until objects.log() empties the log. */
        char key[96];
        snprintf(key, sizeof key, "%s %s %s", c->name, kNames[method], phase);
        if (sLog && strstr(sLog, key))
        {
            return;
        }
    }
    /* valid=1 means ZolvinObjectInvalidate answered 1 for the handle the callback received. */
    Log("%s %s %s valid=%d replaced=%d\n", c->name, kNames[method], phase, 1 == ZolvinObjectInvalidate(h), c->replaced);
}

/* Defines a Before and an After callback for a method; each runs Enter, then the CallArgs
   statement, which logs or ignores the extra arguments. */
#define PHASES(method, Args, CallArgs)                                                                         \
    static void method##Before Args { Enter((Config*)ud, kZolvinObjectMethod##method, h, "before"); CallArgs; } \
    static void method##After Args { Enter((Config*)ud, kZolvinObjectMethod##method, h, "after"); CallArgs; }

/* Empty statement for PHASES and BOOLEANS uses that have nothing more to do. */
static void Nothing(void) {}

/* Logs the value the engine passes in *res, then writes the configured one if there is one; with
   result = { CanCull = 0 } the before-callback turns any incoming value into 0. */
static void Boolean(Config* c, int method, int* res, int after)
{
    Log("%s %s %s sees %d\n", c->name, kNames[method], after ? "after" : "before", *res);
    if (after ? c->hasAfterResult[method] : c->hasResult[method])
    {
        *res = after ? c->afterResult[method] : c->result[method];
    }
}

PHASES(Draw, (ZolvinHandle h, void* ud, ZolvinHandle renderer), (void)renderer)
static void PrepareBefore(ZolvinHandle h, void* ud)
{
    /* message is cleared before sending, so only the first Prepare before-callback sends; a
       reentrant Prepare during the send does not send again. */
    Config* c = (Config*)ud;
    Enter(c, kZolvinObjectMethodPrepare, h, "before");
    if (c->message)
    {
        c->message = 0;
        /* OnMessage, if it runs during the send, records its handle in sMessageHandle for the
           check on the next line. */
        Log("%s sent %d\n", c->name, ZolvinObjectSendMessage(h, 1, 2, 3));
        /* With useCallerScope the message's handle lives in this scope. */
        Log("%s message handle lives %d\n", c->name, ZolvinObjectInvalidate(sMessageHandle));
    }
}
static void PrepareAfter(ZolvinHandle h, void* ud)
{
    Enter((Config*)ud, kZolvinObjectMethodPrepare, h, "after");
}
PHASES(WillMoveOffscreen, (ZolvinHandle h, void* ud), Nothing())
PHASES(DidMoveOnscreen, (ZolvinHandle h, void* ud), Nothing())
PHASES(DidRemove, (ZolvinHandle h, void* ud), Nothing())
PHASES(Translate, (ZolvinHandle h, void* ud, float dx, float dy), Log("  by %g %g\n", dx, dy))
PHASES(Rotate, (ZolvinHandle h, void* ud, float degrees), Log("  by %g\n", degrees))
PHASES(Scale, (ZolvinHandle h, void* ud, float sx, float sy, int absolute), Log("  by %g %g %d\n", sx, sy, absolute))
PHASES(DidInsert, (ZolvinHandle h, void* ud, int fromOther), Log("  from other %d\n", fromOther))
PHASES(GetSelfBounds, (ZolvinHandle h, void* ud, float* x0, float* y0, float* x1, float* y1),
       (void)x0; (void)y0; (void)x1; (void)y1)
PHASES(GetAnchorBounds, (ZolvinHandle h, void* ud, float* x0, float* y0, float* x1, float* y1),
       (void)x0; (void)y0; (void)x1; (void)y1)

static void AddedToParentBefore(ZolvinHandle h, void* ud, lua_State* L, ZolvinHandle parent)
{
    (void)L;
    /* Logging the parent's child count in both phases shows whether the child is already counted
       at each point. */
    Enter((Config*)ud, kZolvinObjectMethodAddedToParent, h, "before");
    Log("  parent children %d\n", ZolvinGroupObjectGetNumChildren(parent));
}
static void AddedToParentAfter(ZolvinHandle h, void* ud, lua_State* L, ZolvinHandle parent)
{
    (void)L;
    Enter((Config*)ud, kZolvinObjectMethodAddedToParent, h, "after");
    Log("  parent children %d\n", ZolvinGroupObjectGetNumChildren(parent));
}
static void RemovedFromParentBefore(ZolvinHandle h, void* ud, lua_State* L, ZolvinHandle parent)
{
    (void)L;
    (void)parent;
    Enter((Config*)ud, kZolvinObjectMethodRemovedFromParent, h, "before");
}
static void RemovedFromParentAfter(ZolvinHandle h, void* ud, lua_State* L, ZolvinHandle parent)
{
    (void)L;
    (void)parent;
    Enter((Config*)ud, kZolvinObjectMethodRemovedFromParent, h, "after");
}

/* Like PHASES, but each callback also passes res to Boolean so it is logged and possibly
   overwritten before Extra runs. */
#define BOOLEANS(method, Args, Extra)                                                     \
    static void method##Before Args                                                        \
    {                                                                                      \
        Enter((Config*)ud, kZolvinObjectMethod##method, h, "before");                     \
        Boolean((Config*)ud, kZolvinObjectMethod##method, res, 0);                        \
        Extra;                                                                             \
    }                                                                                      \
    static void method##After Args                                                         \
    {                                                                                      \
        Enter((Config*)ud, kZolvinObjectMethod##method, h, "after");                      \
        Boolean((Config*)ud, kZolvinObjectMethod##method, res, 1);                        \
        Extra;                                                                             \
    }

/* m[2] is the translation x, as in AdjustBefore; adding 1000 there is visible in the result only
   if the engine uses this matrix afterwards. */
static void MoveCopy(float* matrix)
{
    /* The parent matrix is a copy: moving it moves nothing. */
    float m[6];
    memcpy(m, matrix, sizeof m);
    m[2] += 1000;
    memcpy(matrix, m, sizeof m);
}

/* UpdateTransform's callbacks shift the parent matrix in both phases after the result has been
   logged and set. */
BOOLEANS(CanCull, (ZolvinHandle h, void* ud, int* res), Nothing())
BOOLEANS(CanHitTest, (ZolvinHandle h, void* ud, int* res), Nothing())
BOOLEANS(HitTest, (ZolvinHandle h, void* ud, float x, float y, int* res), Log("  at %g %g\n", x, y))
BOOLEANS(UpdateTransform, (ZolvinHandle h, void* ud, float* parentMatrix, int* res), MoveCopy(parentMatrix))

static void AdjustBefore(ZolvinHandle h, void* ud, float* matrix)
{
    Config* c = (Config*)ud;
    float m[6];
    Enter(c, kZolvinObjectMethodAdjustTransform, h, "before");
    memcpy(m, matrix, sizeof m);
    m[2] += c->adjust;
    memcpy(matrix, m, sizeof m);
}
static void AdjustAfter(ZolvinHandle h, void* ud, float* matrix)
{
    (void)matrix;
    Enter((Config*)ud, kZolvinObjectMethodAdjustTransform, h, "after");
}

/* Acts only on the property "answer". It pushes valuePush numbers starting at answer and adds
   valueReport to *res; with answer 7, valuePush 2 and valueReport 3 it pushes 7 and 8 but reports
   3 more results. */
static void ValueCallback(ZolvinHandle h, void* ud, lua_State* L, const char* name, int* res, const char* phase)
{
    Config* c = (Config*)ud;
    int i;
    (void)h;
    if (0 != strcmp(name, "answer"))
    {
        return;
    }
    Log("%s Value %s %s\n", c->name, phase, name);
    for (i = 0; i < c->valuePush; i++)
    {
        lua_pushnumber(L, c->answer + i);
    }
    *res += c->valueReport;
}
static void ValueBefore(ZolvinHandle h, void* ud, lua_State* L, const char* name, int* res)
{
    ValueCallback(h, ud, L, name, res, "before");
}
/* Logs the count the before-callback and the base left in *res, without pushing anything. */
static void ValueAfter(ZolvinHandle h, void* ud, lua_State* L, const char* name, int* res)
{
    (void)h;
    (void)ud;
    (void)L;
    Log("%s Value after %s sees %d\n", ((Config*)ud)->name, name, *res);
}

/* Acts only on the configured setKey. It stores the new value as answer, so a later read of
   "answer" through ValueCallback returns it, and sets *res to 1. */
static void SetValueBefore(ZolvinHandle h, void* ud, lua_State* L, const char* name, int valueIndex, int* res)
{
    Config* c = (Config*)ud;
    (void)h;
    if (0 != strcmp(name, c->setKey))
    {
        return;
    }
    c->answer = lua_tonumber(L, valueIndex);
    /* Leftovers the engine drops. */
    lua_pushnil(L);
    lua_pushnil(L);
    lua_pushnil(L);
    Log("%s SetValue before %s\n", c->name, name);
    *res = 1;
}
static void SetValueAfter(ZolvinHandle h, void* ud, lua_State* L, const char* name, int valueIndex, int* res)
{
    (void)h;
    (void)L;
    (void)valueIndex;
    Log("%s SetValue after %s sees %d\n", ((Config*)ud)->name, name, *res);
}

/* Records the handle so PrepareBefore can check, after the send returns, whether it is still
   valid. */
static void OnMessage(ZolvinHandle h, void* ud, uintptr_t a, uintptr_t b, uintptr_t c)
{
    sMessageHandle = h;
    Log("%s OnMessage %lu %lu %lu valid=%d\n", ((Config*)ud)->name, (unsigned long)a, (unsigned long)b,
        (unsigned long)c, 1 == ZolvinObjectInvalidate(h));
}

/* *ud is the Config given to the push call, and writing *ud changes the user data every later
   callback receives. */
static void OnCreate(ZolvinHandle h, void** ud)
{
    Config* c = (Config*)*ud;
    sCreatedInPush = 1;
    Log("%s OnCreate valid=%d parent=%d\n", c->name, 1 == ZolvinObjectInvalidate(h),
        ZolvinObjectGetParent(h, ZolvinObjectGetAvailableSlot()));
    if (c->replace)
    {
        /* NewConfig has already linked the copy into the list; its link is saved before memcpy
           overwrites it with the original's and is restored afterwards, so the list stays whole. */
        Config* copy = NewConfig();
        Config* keep = copy->nextConfig;
        memcpy(copy, c, sizeof *copy);
        copy->nextConfig = keep;
        copy->replaced = 1;
        c->finalized = 1; /* the plugin's own: no callback gets it again */
        *ud = copy;
    }
}

/* Runs once per object; a second call on the same config prints AFTER FINALIZE. stdout is flushed
   so the "finalized" line is seen even if the process dies next. */
static void OnFinalize(ZolvinHandle h, void* ud)
{
    Config* c = (Config*)ud;
    if (c->finalized)
    {
        printf("AFTER FINALIZE %s OnFinalize\n", c->name);
    }
    Log("%s OnFinalize valid=%d replaced=%d\n", c->name, 1 == ZolvinObjectInvalidate(h), c->replaced);
    printf("finalized %s\n", c->name);
    fflush(stdout);
    c->finalized = 1;
    /* With replace, only the copy reaches OnFinalize, so sLive is lowered once per pushed object. */
    sLive--;
}

/* ------------------------------------------------------------------------
** Method lists */

typedef struct Node
{
    /* The header is the first member, so &node->header is what the list links and what the engine
       reads before the union. */
    ZolvinObjectParamsHeader header;
    union
    {
        ZolvinObjectBasicParams basic;
        ZolvinObjectBooleanParams boolean;
        ZolvinObjectPropertyParams property;
        ZolvinObjectMessageParams message;
        ZolvinObjectCallbackParams callback;
    } u;
} Node;

/* Before- and after-callback of one method; both are NULL for methods PairOf does not list. */
typedef struct Pair
{
    ZolvinObjectCallback before, after;
} Pair;

/* Every callback is stored under the generic callback type; the engine must call each with the
   signature its method expects. */
#define CB(f) ((ZolvinObjectCallback)(f))

/* OnCreate, OnFinalize, OnMessage and index 0 fall to the default and get no pair. */
static Pair PairOf(int method)
{
    Pair p = { NULL, NULL };
    switch (method)
    {
#define CASE(m, b, a)                 \
    case kZolvinObjectMethod##m:      \
        p.before = CB(b);             \
        p.after = CB(a);              \
        break;
        CASE(Draw, DrawBefore, DrawAfter)
        CASE(CanCull, CanCullBefore, CanCullAfter)
        CASE(CanHitTest, CanHitTestBefore, CanHitTestAfter)
        CASE(SetValue, SetValueBefore, SetValueAfter)
        CASE(Value, ValueBefore, ValueAfter)
        CASE(AddedToParent, AddedToParentBefore, AddedToParentAfter)
        CASE(WillMoveOffscreen, WillMoveOffscreenBefore, WillMoveOffscreenAfter)
        CASE(AdjustTransform, AdjustBefore, AdjustAfter)
        CASE(GetSelfBounds, GetSelfBoundsBefore, GetSelfBoundsAfter)
        CASE(GetAnchorBounds, GetAnchorBoundsBefore, GetAnchorBoundsAfter)
        CASE(HitTest, HitTestBefore, HitTestAfter)
        CASE(Prepare, PrepareBefore, PrepareAfter)
        CASE(RemovedFromParent, RemovedFromParentBefore, RemovedFromParentAfter)
        CASE(Rotate, RotateBefore, RotateAfter)
        CASE(Scale, ScaleBefore, ScaleAfter)
        CASE(Translate, TranslateBefore, TranslateAfter)
        CASE(UpdateTransform, UpdateTransformBefore, UpdateTransformAfter)
        CASE(DidMoveOnscreen, DidMoveOnscreenBefore, DidMoveOnscreenAfter)
        CASE(DidInsert, DidInsertBefore, DidInsertAfter)
        CASE(DidRemove, DidRemoveBefore, DidRemoveAfter)
#undef CASE
    default:
        break;
    }
    return p;
}

/* Builds the list of every method the config names, plus OnCreate,
** OnFinalize and OnMessage, into nodes (METHODS of them). */
static ZolvinObjectParamsHeader* BuildList(const Config* c, Node* nodes)
{
    ZolvinObjectParamsHeader* first = NULL;
    unsigned flagged = c->before | c->after | c->skipBase | c->closeHandles | c->earlyResult | c->noEarlyReturn |
                       c->earlyReturnOnZero | c->present;
    int method;
    memset(nodes, 0, sizeof(Node) * METHODS);
    flagged |= (1u << kZolvinObjectMethodOnCreate) | (1u << kZolvinObjectMethodOnFinalize) |
               (1u << kZolvinObjectMethodOnMessage);
    /* Walking down and prepending leaves the list in ascending method order; with only Draw set,
       the list is Draw, OnMessage, OnFinalize, OnCreate (1, 4, 7, 14). */
    for (method = METHODS - 1; method >= 1; method--)
    {
        Node* n = &nodes[method];
        Pair p = PairOf(method);
        if (!IS(flagged, method))
        {
            continue;
        }
        n->header.method = (uint16_t)method;
        switch (method)
        {
        case kZolvinObjectMethodOnCreate:
            n->u.callback.callback = CB(OnCreate);
            break;
        case kZolvinObjectMethodOnFinalize:
            n->u.callback.callback = CB(OnFinalize);
            break;
        case kZolvinObjectMethodOnMessage:
            n->u.message.callback = CB(OnMessage);
            /* The callerScope hook sets useCallerScope, which PrepareBefore's message check
               observes. */
            n->u.message.useCallerScope = (uint32_t)c->callerScope;
            break;
        case kZolvinObjectMethodCanCull:
        case kZolvinObjectMethodCanHitTest:
        case kZolvinObjectMethodHitTest:
        case kZolvinObjectMethodUpdateTransform:
            /* Boolean methods take earlyResult and closeHandles; property methods take
               noEarlyReturn and earlyReturnOnZero instead. */
            n->u.boolean.before = IS(c->before, method) ? p.before : NULL;
            n->u.boolean.after = IS(c->after, method) ? p.after : NULL;
            n->u.boolean.skipBase = IS(c->skipBase, method);
            n->u.boolean.earlyResult = IS(c->earlyResult, method);
            n->u.boolean.closeHandles = IS(c->closeHandles, method);
            break;
        case kZolvinObjectMethodValue:
        case kZolvinObjectMethodSetValue:
            n->u.property.before = IS(c->before, method) ? p.before : NULL;
            n->u.property.after = IS(c->after, method) ? p.after : NULL;
            n->u.property.skipBase = IS(c->skipBase, method);
            n->u.property.noEarlyReturn = IS(c->noEarlyReturn, method);
            n->u.property.earlyReturnOnZero = IS(c->earlyReturnOnZero, method);
            break;
        default:
            /* A method named only in present gets a node with method and next set and every other
               field left 0 by the memset. */
            n->u.basic.before = IS(c->before, method) ? p.before : NULL;
            n->u.basic.after = IS(c->after, method) ? p.after : NULL;
            n->u.basic.skipBase = IS(c->skipBase, method);
            n->u.basic.closeHandles = IS(c->closeHandles, method);
            break;
        }
        /* The node is linked in front of the previous first, which is what gives the ascending
           order. */
        n->header.next = first;
        first = &n->header;
    }
    return first;
}

/* ------------------------------------------------------------------------
** Lua functions */

static int Push(lua_State* L)
{
    /* Maps each kind name to the display constructor push function that takes this plugin's user
       data and method parameters. */
    static const struct
    {
        const char* kind;
        int (*push)(lua_State*, void*, const ZolvinObjectsPushParams*);
    } kKinds[] = {
        { "Circle", ZolvinObjectsPushCircle },       { "Container", ZolvinObjectsPushContainer },
        { "EmbossedText", ZolvinObjectsPushEmbossedText }, { "Emitter", ZolvinObjectsPushEmitter },
        { "Group", ZolvinObjectsPushGroup },         { "Image", ZolvinObjectsPushImage },
        { "ImageRect", ZolvinObjectsPushImageRect }, { "Line", ZolvinObjectsPushLine },
        { "Mesh", ZolvinObjectsPushMesh },           { "Polygon", ZolvinObjectsPushPolygon },
        { "Rect", ZolvinObjectsPushRect },           { "RoundedRect", ZolvinObjectsPushRoundedRect },
        { "Snapshot", ZolvinObjectsPushSnapshot },   { "Sprite", ZolvinObjectsPushSprite },
        { "Text", ZolvinObjectsPushText },
    };
    const char* kind = luaL_checkstring(L, 1);
    Config* c;
    Node nodes[METHODS];
    ZolvinObjectsPushParams params;
    size_t i;
    int shared, raw, pushed;
    int (*push)(lua_State*, void*, const ZolvinObjectsPushParams*) = NULL;

    luaL_checktype(L, 2, LUA_TTABLE);
    /* Names are distinct, so at most one entry matches. */
    for (i = 0; i < sizeof kKinds / sizeof kKinds[0]; i++)
    {
        if (0 == strcmp(kind, kKinds[i].kind))
        {
            push = kKinds[i].push;
        }
    }
    if (!push)
    {
        return luaL_argerror(L, 1, "unknown kind");
    }
    /* A config is made only for a known kind, and it stays in the list until exit even if the push
       fails. */
    c = NewConfig();
    lua_getfield(L, 2, "name");
    /* Without a string name the kind is used; either is cut to 31 characters. */
    snprintf(c->name, sizeof c->name, "%s", lua_isstring(L, -1) ? lua_tostring(L, -1) : kind);
    lua_pop(L, 1);
    c->before = MethodMask(L, 2, "before");
    c->after = MethodMask(L, 2, "after");
    c->skipBase = MethodMask(L, 2, "skipBase");
    c->closeHandles = MethodMask(L, 2, "closeHandles");
    c->earlyResult = MethodMask(L, 2, "earlyResult");
    c->noEarlyReturn = MethodMask(L, 2, "noEarlyReturn");
    c->earlyReturnOnZero = MethodMask(L, 2, "earlyReturnOnZero");
    c->present = MethodMask(L, 2, "present");
    lua_getfield(L, 2, "setKey");
    snprintf(c->setKey, sizeof c->setKey, "%s", lua_isstring(L, -1) ? lua_tostring(L, -1) : "answer");
    lua_pop(L, 1);
    Results(L, 2, "result", c->result, c->hasResult);
    Results(L, 2, "afterResult", c->afterResult, c->hasAfterResult);
    lua_getfield(L, 2, "answer");
    c->answer = lua_tonumber(L, -1);
    lua_getfield(L, 2, "valuePush");
    c->valuePush = lua_isnumber(L, -1) ? (int)lua_tointeger(L, -1) : 1;
    lua_getfield(L, 2, "valueReport");
    /* valueReport defaults to the valuePush just read, so by default the count matches the values
       pushed. */
    c->valueReport = lua_isnumber(L, -1) ? (int)lua_tointeger(L, -1) : c->valuePush;
    lua_getfield(L, 2, "adjust");
    c->adjust = (float)lua_tonumber(L, -1);
    lua_getfield(L, 2, "replace");
    c->replace = lua_toboolean(L, -1);
    lua_getfield(L, 2, "shared");
    shared = lua_toboolean(L, -1);
    lua_getfield(L, 2, "raw");
    raw = lua_toboolean(L, -1);
    lua_getfield(L, 2, "message");
    c->message = lua_toboolean(L, -1);
    lua_getfield(L, 2, "callerScope");
    c->callerScope = lua_toboolean(L, -1);
    /* Pops the nine fields fetched from answer through callerScope. */
    lua_pop(L, 9);

    memset(&params, 0, sizeof params);
    /* Only the first shared push builds the stream, from its own config; later shared pushes reuse
       it whatever their method fields say, until releaseShared drops it. */
    if (shared)
    {
        if (sSharedRef < 0)
        {
            sSharedRef = ZolvinObjectsBuildMethodStream(L, BuildList(c, nodes));
        }
        params.u.streamRef = sSharedRef;
        params.useStreamRef = 1;
    }
    else
    {
        /* With raw the parameters carry no method list at all. */
        params.u.methods = raw ? NULL : BuildList(c, nodes);
    }

    /* Everything left is the constructor's. */
    lua_remove(L, 1);
    lua_remove(L, 1);
    /* Counted before the call because OnCreate, and possibly OnFinalize, can run inside it. */
    sLive++;
    sCreatedInPush = 0;
    pushed = push(L, c, &params);
    if (!pushed && !sCreatedInPush)
    {
        /* No object took the config. */
        sLive--;
    }
    /* Pushes nothing on failure, so the Lua caller receives no values. */
    return pushed ? 1 : 0;
}

static int GetLog(lua_State* L)
{
    /* Lua copies the string, so the buffer can be emptied right after; emptying it also lets
       per-frame methods log again. */
    lua_pushstring(L, sLog ? sLog : "");
    sLogUsed = 0;
    if (sLog)
    {
        sLog[0] = 0;
    }
    return 1;
}

static int Live(lua_State* L)
{
    lua_pushinteger(L, sLive);
    return 1;
}

static int ReleaseShared(lua_State* L)
{
    /* After release the next shared push builds a fresh stream. */
    if (sSharedRef >= 0)
    {
        luaL_unref(L, LUA_REGISTRYINDEX, sSharedRef);
        sSharedRef = -1;
    }
    return 0;
}

ZOLVIN_API int luaopen_plugin_objects(lua_State* L)
{
    /* Lua names of the four functions, ended by the NULL entry. */
    static const ZolvinLuaFunction kFunctions[] = {
        { "push", Push }, { "log", GetLog }, { "live", Live }, { "releaseShared", ReleaseShared }, { NULL, NULL },
    };
    return ZolvinLibraryNew(L, "plugin.objects", "com.example", 1, 0, kFunctions, NULL);
}
