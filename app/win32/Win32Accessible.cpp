// Each control's accessible object: the system's one, with what the forms' data say of it.
#include "app/win32/Win32Accessible.h"

#include <oleacc.h>

#include <utility>

#include "platform/windows/ShellApartment.h"
#include "platform/windows/SystemLibrary.h"

namespace orvane::win32 {

namespace {

// Null when out of memory, as the system's function. Looked up with the first answer to a screen
// reader rather than imported: the library brings ole32, combase and rpcrt4 with it, which would
// be loaded before every start's window.
BSTR Text(const std::wstring& text) {
    // The lookup runs once, on the first call, and its result, found or not, is kept for every
    // later call.
    static const auto allocate =
        SystemFunction<decltype(&::SysAllocStringLen)>(L"oleaut32.dll", "SysAllocStringLen");
    // A failed lookup gives null, just as a failed allocation would. The length is passed, so the
    // text is copied as it stands without a scan for a terminator.
    return allocate ? allocate(text.data(), static_cast<UINT>(text.size())) : nullptr;
}

// The name, role, access key, state, value and a list's items are the facts'; everything else is
// the system's answer. COM objects go through Release, never delete from outside: the interface
// has no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ControlAccessible final : public IAccessible {
  public:
    // Takes over the one reference to `inner` that the caller got from CreateStdAccessibleObject.
    // It is released only when this object's own count reaches zero.
    ControlAccessible(HWND control, AccessibleFacts facts, IAccessible* inner)
        : control_(control), facts_(std::move(facts)), inner_(inner) {}

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!object) return E_POINTER;
        // Only the three interfaces that IAccessible builds on are answered; any other asks for
        // E_NOINTERFACE, whatever the inner object supports.
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDispatch) ||
            IsEqualIID(id, IID_IAccessible)) {
            *object = static_cast<IAccessible*>(this);
            // Each successful answer hands out a new reference, which the caller releases.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        // Interlocked, so the count stays right if references are taken and dropped on more than
        // one thread.
        return static_cast<ULONG>(InterlockedIncrement(&references_));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count after the decrement is kept in a local, because references_ cannot be read
        // once the object is deleted.
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) {
            // The inner object's reference, taken over in the constructor, goes with the last
            // reference to this object.
            inner_->Release();
            delete this;
        }
        return static_cast<ULONG>(left);
    }

    // IDispatch: no type information of its own; readers use the methods below.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    // IAccessible: what the forms' data say.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (!name) return E_POINTER;
        // CHILDID_SELF asks for the control itself. An empty name is still handed over as text,
        // but S_FALSE tells the reader that there is none.
        if (IsSelf(child)) {
            *name = Text(facts_.name);
            return facts_.name.empty() ? S_FALSE : S_OK;
        }
        // Any other id is a list item numbered from 1, so child id 3 is row 2 of the list box. Ids
        // outside 1..count, and any id on a control that is not a list, are invalid.
        if (!IsItem(child)) return E_INVALIDARG;
        *name = Text(ItemText(child.lVal - 1));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!role) return E_POINTER;
        // An item's role is always list item, and the control's role always comes from the facts,
        // never from the system object.
        if (!IsSelf(child) && !IsItem(child)) return E_INVALIDARG;
        role->vt = VT_I4;
        role->lVal = IsSelf(child) ? facts_.role : ROLE_SYSTEM_LISTITEM;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (!state) return E_POINTER;
        // Item state is built here. LB_GETCURSEL gives the one selected row, or LB_ERR when there
        // is none, so at most one item is marked selected, and it is marked focused only while the
        // list box has the keyboard focus. For example, child id 2 with selection 1 gives
        // selectable, focusable and selected.
        if (IsItem(child)) {
            const int row = child.lVal - 1;
            const LRESULT selected = SendMessageW(control_, LB_GETCURSEL, 0, 0);
            state->vt = VT_I4;
            state->lVal = STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE;
            if (selected == row) {
                state->lVal |= STATE_SYSTEM_SELECTED;
                if (GetFocus() == control_) state->lVal |= STATE_SYSTEM_FOCUSED;
            }
            return S_OK;
        }
        // Everything else, including the control itself, starts from the system's state. For the
        // control, the facts' added bits are ORed in, and an enabled control is always marked
        // focusable. An answer of another VARIANT type passes on untouched.
        const HRESULT result = inner_->get_accState(child, state);
        if (SUCCEEDED(result) && IsSelf(child) && state->vt == VT_I4) {
            state->lVal |= facts_.addedState;
            if (IsWindowEnabled(control_)) state->lVal |= STATE_SYSTEM_FOCUSABLE;
        }
        return result;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        if (!shortcut) return E_POINTER;
        *shortcut = nullptr;
        // Items have no shortcut (S_FALSE), and ids that are neither self nor an item are invalid.
        if (!IsSelf(child)) return IsItem(child) ? S_FALSE : E_INVALIDARG;
        if (!facts_.accessKey) return S_FALSE;
        *shortcut = Text(std::wstring(L"Alt+") + facts_.accessKey);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        if (!value) return E_POINTER;
        *value = nullptr;
        // A password is never given out, not even its length.
        if (facts_.hidesValue) return E_ACCESSDENIED;
        // The password check comes first, so it holds for item ids too. Past it, items report no
        // value, and the control and unknown ids go to the system object, which judges them.
        if (IsItem(child)) return S_FALSE;
        return inner_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        // Only lists count their items here. The count is read from the list box on every call, so
        // it follows rows added or removed after this object was made.
        if (!facts_.isList) return inner_->get_accChildCount(count);
        if (!count) return E_POINTER;
        *count = ItemCount();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        // Items are simple elements of the list, reached through it by their ids.
        if (IsItem(child)) return S_FALSE;
        return inner_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        // Only a link's own default action is replaced; items and every other role keep the
        // system's action.
        if (!IsSelf(child) || facts_.role != ROLE_SYSTEM_LINK) {
            return inner_->accDoDefaultAction(child);
        }
        // WM_COMMAND carries the control id in its low word, hence the WORD. Posting lets the call
        // return to the reader before the parent handles the click.
        const auto id = static_cast<WORD>(GetDlgCtrlID(control_));
        PostMessageW(GetParent(control_), WM_COMMAND, MAKEWPARAM(id, STN_CLICKED),
                     reinterpret_cast<LPARAM>(control_));
        return S_OK;
    }

    // IAccessible: the system's answers.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        // From here on, calls pass to the system object unchanged, so parent, focus, selection,
        // location, navigation and hit testing are the standard control's.
        return inner_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
        return inner_->get_accDescription(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return inner_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        return inner_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
        return inner_->get_accFocus(child);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return inner_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return inner_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        return inner_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override {
        return inner_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        return inner_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override {
        return inner_->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return inner_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return inner_->put_accValue(child, value);
    }

  private:
    // Private, so the object can be freed only through Release.
    ~ControlAccessible() = default;
    static bool IsSelf(const VARIANT& child) {
        return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
    }
    bool IsItem(const VARIANT& child) const {
        // Item ids are checked against the live count, so an id stops being valid as soon as its
        // row is removed.
        return facts_.isList && child.vt == VT_I4 && child.lVal >= 1 && child.lVal <= ItemCount();
    }
    long ItemCount() const {
        const LRESULT count = SendMessageW(control_, LB_GETCOUNT, 0, 0);
        // LB_ERR counts as no items.
        return count == LB_ERR ? 0 : static_cast<long>(count);
    }
    std::wstring ItemText(long row) const {
        const auto item = static_cast<WPARAM>(row);
        const LRESULT length = SendMessageW(control_, LB_GETTEXTLEN, item, 0);
        if (length == LB_ERR || length < 0) return {};
        // Room for the length plus the terminator that LB_GETTEXT writes; the text is then cut to
        // the characters copied, or to nothing if the copy failed.
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        const LRESULT copied =
            SendMessageW(control_, LB_GETTEXT, item, reinterpret_cast<LPARAM>(text.data()));
        text.resize(copied == LB_ERR ? 0 : static_cast<std::size_t>(copied));
        return text;
    }

    HWND control_;
    AccessibleFacts facts_;
    IAccessible* inner_;
    // Starts at one, for the reference that AnswerObjectRequest holds right after new.
    LONG references_ = 1;
};
#pragma GCC diagnostic pop

}  // namespace

LRESULT AnswerObjectRequest(HWND control, const AccessibleFacts& facts, WPARAM wParam,
                            LPARAM lParam) {
    // Compared as 32-bit values, because OBJID_CLIENT is a negative LONG and the 64-bit LPARAM may
    // carry it sign- or zero-extended. Every other object id gets 0, so the system answers it.
    if (static_cast<LONG>(lParam) != static_cast<LONG>(OBJID_CLIENT)) return 0;
    // Both oleacc functions are looked up once and kept. A failed lookup is kept too, so every
    // later request gets 0 at once.
    static const auto createStandard = SystemFunction<decltype(&::CreateStdAccessibleObject)>(
        L"oleacc.dll", "CreateStdAccessibleObject");
    static const auto answer =
        SystemFunction<decltype(&::LresultFromObject)>(L"oleacc.dll", "LresultFromObject");
    // The object is handed to the reader through COM, which this thread must have entered.
    if (!createStandard || !answer || !EnterShellApartment()) return 0;
    IAccessible* inner = nullptr;
    // A new standard object for the client area is made for each request; if it cannot be made,
    // the system answers instead.
    if (FAILED(createStandard(control, OBJID_CLIENT, IID_IAccessible,
                              reinterpret_cast<void**>(&inner))) ||
        !inner) {
        return 0;
    }
    // The facts are copied into the object, so the caller's copy may go as soon as this returns.
    auto* object = new ControlAccessible(control, facts, inner);
    const LRESULT result = answer(IID_IAccessible, wParam, static_cast<IAccessible*>(object));
    object->Release();  // LresultFromObject holds its own reference while the request is answered
    // LresultFromObject returns a negative HRESULT on failure; that is turned into 0, the same as
    // not answering.
    return result < 0 ? 0 : result;
}

}  // namespace orvane::win32
