// Kel::CustomObject<T>: a display object of one of the fifteen kinds (T is
// the kind's engine class) whose operations run a plugin's callbacks before
// and after T's own, as its method stream says (CustomObjectHooks). It is
// made by the display library's own constructor through the kind's creator
// (CustomObjectKinds.cpp), so it is placed, parented and styled as a plain
// object is. Its Lua properties go through CustomObjectProxyVTable<T>,
// which hooks reads and writes around T's property table.
#ifndef KEL_PLUGINS_CUSTOMOBJECT_H
#define KEL_PLUGINS_CUSTOMOBJECT_H

#include "Core/Matrix.h"
#include "PluginInterface/CustomObjectHooks.h"
#include "PluginInterface/CustomObjectProxyVTable.h"
#include "Display/Objects/DisplayObject.h"
#include "Display/Objects/GroupObject.h"
#include "Renderer/Renderer.h"

#include <cstring>
#include <utility>

namespace Kel {

// Each override hands its CustomObjectHooks member three pieces: an adder that puts this object
// (and, for draw and parent operations, the renderer or the parent group) into a handle scope, a
// caller that casts the stored generic callback to the method's own signature and passes it those
// handles and the hooks' user data, and a base lambda that calls T's version. RunBasic serves the
// void operations, and RunBoolean those whose callbacks answer through an int pointer. Matrices
// cross to callbacks as six floats. The group-only insert and remove operations call T directly
// until the hooks report being created.
template <typename T>
class CustomObject : public T
{
public:
    // Forwards every argument to T, so a kind's creator can build the object with T's own
    // constructor signature.
    template <typename... Args>
    explicit CustomObject(Args&&... args) : T(std::forward<Args>(args)...)
    {
    }

    CustomObjectHooks& Hooks() { return fHooks; }
    const CustomObjectHooks& Hooks() const { return fHooks; }

    // Its hooks run the plugin's code, on the thread that walks the tree.
    bool PreparesAlone() const override { return false; }

    bool UpdateTransform(const Matrix& parentMatrix) override
    {
        // Without an UpdateTransform hook, the matrix is not converted to floats, and T answers
        // alone.
        if (!fHooks.Has(kZolvinObjectMethodUpdateTransform))
        {
            return T::UpdateTransform(parentMatrix);
        }
        // The conversion happens once, before any hook runs. Callbacks get this copy, and nothing
        // writes it back, so their changes reach neither parentMatrix nor T's call.
        float copy[6];
        ToFloats(parentMatrix, copy);
        return fHooks.RunBoolean(
            kZolvinObjectMethodUpdateTransform, SelfAdder(),
            [&](ZolvinObjectCallback f, HandleScope::Handle* h, int* res) {
                // The callback reports its answer through res rather than through a return value.
                reinterpret_cast<ZolvinObjectUpdateTransformCallback>(f)(h[0], fHooks.UserData(), copy, res);
            },
            [&]() { return T::UpdateTransform(parentMatrix); });
    }

    void Prepare(const Display* display) override
    {
        fHooks.RunBasic(kZolvinObjectMethodPrepare, SelfAdder(), PlainCall(), [&]() { T::Prepare(display); });
    }

    void Translate(Real dx, Real dy) override
    {
        fHooks.RunBasic(
            kZolvinObjectMethodTranslate, SelfAdder(),
            [&](ZolvinObjectCallback f, HandleScope::Handle* h) {
                reinterpret_cast<ZolvinObjectTranslateCallback>(f)(h[0], fHooks.UserData(), dx, dy);
            },
            [&]() { T::Translate(dx, dy); });
    }

    void Draw(Renderer& renderer) override
    {
        // Without a draw hook, no geometry writer scope is opened, and T draws as a plain object.
        if (!fHooks.Has(kZolvinObjectMethodDraw))
        {
            T::Draw(renderer);
            return;
        }
        // Vertex writers a draw hook adds serve this object's draws alone.
        Renderer::GeometryWriterRAII writersOpen(renderer);
        fHooks.RunBasic(
            kZolvinObjectMethodDraw,
            [&](HandleScope& scope, HandleScope::Handle* h) {
                CustomObjectHooks::AddSelf(this, scope, h);
                // The renderer goes into slot 1 as a renderer handle, and the draw callback
                // receives it beside the object in slot 0.
                h[1] = scope.Add(&renderer, RendererHandleType());
            },
            [&](ZolvinObjectCallback f, HandleScope::Handle* h) {
                reinterpret_cast<ZolvinObjectDrawCallback>(f)(h[0], fHooks.UserData(), h[1]);
            },
            [&]() { T::Draw(renderer); });
    }

    void GetSelfBounds(Rect& rect) const override
    {
        RunBounds(kZolvinObjectMethodGetSelfBounds, rect, [&]() { T::GetSelfBounds(rect); });
    }

    void GetAnchorBounds(Rect& rect) const override
    {
        RunBounds(kZolvinObjectMethodGetAnchorBounds, rect, [&]() { T::GetAnchorBounds(rect); });
    }

    void Finalize(lua_State* L) override
    {
        // The plugin's finalization runs first, before T::Finalize.
        fHooks.Finalize(this, L);
        T::Finalize(L);
    }

    bool HitTest(Real contentX, Real contentY) override
    {
        return fHooks.RunBoolean(
            kZolvinObjectMethodHitTest, SelfAdder(),
            [&](ZolvinObjectCallback f, HandleScope::Handle* h, int* res) {
                reinterpret_cast<ZolvinObjectHitTestCallback>(f)(h[0], fHooks.UserData(), contentX, contentY, res);
            },
            [&]() { return T::HitTest(contentX, contentY); });
    }

    void AdjustTransform(Matrix& worldMatrix) override
    {
        // Each callback works on a fresh copy, written back when it returns.
        fHooks.RunBasic(
            kZolvinObjectMethodAdjustTransform, SelfAdder(),
            [&](ZolvinObjectCallback f, HandleScope::Handle* h) {
                float copy[6];
                // The copy is taken from worldMatrix at each callback and written back after it. A
                // later callback therefore starts from what an earlier one wrote, not from the
                // original matrix.
                ToFloats(worldMatrix, copy);
                reinterpret_cast<ZolvinObjectMatrixCallback>(f)(h[0], fHooks.UserData(), copy);
                FromFloats(copy, worldMatrix);
            },
            [&]() { T::AdjustTransform(worldMatrix); });
    }

    void Scale(Real sx, Real sy, bool isAbsolute) override
    {
        fHooks.RunBasic(
            kZolvinObjectMethodScale, SelfAdder(),
            [&](ZolvinObjectCallback f, HandleScope::Handle* h) {
                // The callback takes the flag as an int: 1 for absolute, 0 otherwise.
                reinterpret_cast<ZolvinObjectScaleCallback>(f)(h[0], fHooks.UserData(), sx, sy, isAbsolute ? 1 : 0);
            },
            [&]() { T::Scale(sx, sy, isAbsolute); });
    }

    void Rotate(Real degrees) override
    {
        fHooks.RunBasic(
            kZolvinObjectMethodRotate, SelfAdder(),
            [&](ZolvinObjectCallback f, HandleScope::Handle* h) {
                reinterpret_cast<ZolvinObjectRotateCallback>(f)(h[0], fHooks.UserData(), degrees);
            },
            [&]() { T::Rotate(degrees); });
    }

    void WillMoveOffscreen() override
    {
        fHooks.RunBasic(kZolvinObjectMethodWillMoveOffscreen, SelfAdder(), PlainCall(),
                        [&]() { T::WillMoveOffscreen(); });
    }

    void DidMoveOnscreen() override
    {
        fHooks.RunBasic(kZolvinObjectMethodDidMoveOnscreen, SelfAdder(), PlainCall(),
                        [&]() { T::DidMoveOnscreen(); });
    }

    bool CanCull() const override
    {
        return fHooks.RunBoolean(kZolvinObjectMethodCanCull, SelfAdder(), BooleanCall(),
                                 [&]() { return T::CanCull(); });
    }

    bool CanHitTest() const override
    {
        return fHooks.RunBoolean(kZolvinObjectMethodCanHitTest, SelfAdder(), BooleanCall(),
                                 [&]() { return T::CanHitTest(); });
    }

    void AddedToParent(lua_State* L, GroupObject* parent) override
    {
        RunParent(kZolvinObjectMethodAddedToParent, L, parent, [&]() { T::AddedToParent(L, parent); });
    }

    void RemovedFromParent(lua_State* L, GroupObject* parent) override
    {
        RunParent(kZolvinObjectMethodRemovedFromParent, L, parent, [&]() { T::RemovedFromParent(L, parent); });
    }

    // The three words go to the hooks unchanged, and T is not called.
    void SendMessage(uintptr_t a, uintptr_t b, uintptr_t c) override { fHooks.SendMessage(this, a, b, c); }

    const LuaProxyVTable& ProxyVTable() const override
    {
        // T's own property table is wrapped in a proxy table that is constant for T, so reads and
        // writes pass through the hooks first.
        return CustomObjectProxyVTable<T>::Constant(T::ProxyVTable());
    }

    // The group kind's own operations; only CustomObject<GroupObject>
    // instantiates them (see CustomObjectKinds.cpp).
    void HookedDidInsert(bool fromOtherParent)
    {
        // Before the hooks are created there is nothing to run, so the insert goes straight to the
        // group's own handler.
        if (!fHooks.IsCreated())
        {
            T::DidInsert(fromOtherParent);
            return;
        }
        fHooks.RunBasic(
            kZolvinObjectMethodDidInsert, SelfAdder(),
            [&](ZolvinObjectCallback f, HandleScope::Handle* h) {
                // The callback takes fromOtherParent as an int: 1 or 0.
                reinterpret_cast<ZolvinObjectDidInsertCallback>(f)(h[0], fHooks.UserData(), fromOtherParent ? 1 : 0);
            },
            [&]() { T::DidInsert(fromOtherParent); });
    }

    void HookedDidRemove()
    {
        // As with insert, the removal bypasses the hooks until they are created.
        if (!fHooks.IsCreated())
        {
            T::DidRemove();
            return;
        }
        fHooks.RunBasic(kZolvinObjectMethodDidRemove, SelfAdder(), PlainCall(), [&]() { T::DidRemove(); });
    }

protected:
    // Runs a bounds operation (GetSelfBounds, GetAnchorBounds) with its hooks;
    // base fills the rectangle.
    template <typename Base>
    void RunBounds(unsigned method, Rect& rect, Base base) const
    {
        fHooks.RunBasic(
            method, SelfAdder(),
            [&](ZolvinObjectCallback f, HandleScope::Handle* h) {
                // The callback receives pointers into the caller's rectangle, so it can read and
                // change the bounds in place, whatever base has filled in.
                reinterpret_cast<ZolvinObjectBoundsCallback>(f)(h[0], fHooks.UserData(), &rect.xMin, &rect.yMin,
                                                                 &rect.xMax, &rect.yMax);
            },
            base);
    }

private:
    static void ToFloats(const Matrix& m, float* out)
    {
        // The floats are ordered a, b, tx, c, d, ty. FromFloats passes them to Matrix's
        // constructor in the same six positions.
        const float values[6] = { m.a, m.b, m.tx, m.c, m.d, m.ty };
        memcpy(out, values, sizeof values);
    }

    static void FromFloats(const float* in, Matrix& m)
    {
        m = Matrix(in[0], in[1], in[2], in[3], in[4], in[5]);
    }

    auto SelfAdder() const
    {
        // The object's own handle always goes into slot 0, which every caller lambda reads as the
        // callback's first argument.
        return [this](HandleScope& scope, HandleScope::Handle* h) { CustomObjectHooks::AddSelf(this, scope, h); };
    }

    auto PlainCall() const
    {
        return [this](ZolvinObjectCallback f, HandleScope::Handle* h) {
            // For methods with no arguments beyond the object and the user data.
            reinterpret_cast<ZolvinObjectPlainCallback>(f)(h[0], fHooks.UserData());
        };
    }

    auto BooleanCall() const
    {
        // For the bool queries CanCull and CanHitTest; the answer comes back through res.
        return [this](ZolvinObjectCallback f, HandleScope::Handle* h, int* res) {
            reinterpret_cast<ZolvinObjectBooleanCallback>(f)(h[0], fHooks.UserData(), res);
        };
    }

    template <typename Base>
    void RunParent(unsigned method, lua_State* L, GroupObject* parent, Base base)
    {
        fHooks.RunBasic(
            method,
            [&](HandleScope& scope, HandleScope::Handle* h) {
                CustomObjectHooks::AddSelf(this, scope, h);
                // A null parent gives handle 0 instead of an entry in the scope, and the callback
                // receives that 0 in slot 1.
                h[1] = parent ? scope.Add(static_cast<DisplayObject*>(parent), GroupObjectHandleType()) : 0;
            },
            [&](ZolvinObjectCallback f, HandleScope::Handle* h) {
                // The Lua state is passed through unchanged, next to the parent handle.
                reinterpret_cast<ZolvinObjectParentCallback>(f)(h[0], fHooks.UserData(), L, h[1]);
            },
            base);
    }

    // The hook state that every override consults, held by value in each object.
    CustomObjectHooks fHooks;
};

} // namespace Kel

#endif // KEL_PLUGINS_CUSTOMOBJECT_H
