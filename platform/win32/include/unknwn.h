// The COM base interface and the macros that declare interfaces for C and
// C++ alike. Objects count references; Release returns the count left, so a
// caller can see that an object it expected to die is still held.
//
// An interface is declared once with DECLARE_INTERFACE_ and STDMETHOD: C++
// sees a struct of pure virtual methods derived from its base, C a struct
// whose only member, lpVtbl, points at a table of function pointers in the
// same order (every interface lists its base's methods again, so the tables
// match the C++ layout slot for slot). C calls go through that table with the
// object as the first argument; COBJMACROS gives them names such as
// IUnknown_Release(p).
#pragma once

#include "windef.h"
#include "winerror.h"

#if defined(__cplusplus) && !defined(CINTERFACE)
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define PURE = 0
#define THIS_
#define THIS void
#define DECLARE_INTERFACE(iface) struct iface
#define DECLARE_INTERFACE_(iface, base) struct iface : public base
#else
#define STDMETHOD(method) HRESULT(STDMETHODCALLTYPE* method)
#define STDMETHOD_(type, method) type(STDMETHODCALLTYPE* method)
#define PURE
#define THIS_ INTERFACE *This,
#define THIS INTERFACE* This
// The interface's name is a typedef declared beforehand (typedef struct I I;).
#define DECLARE_INTERFACE(iface)            \
    struct iface {                          \
        const struct iface##Vtbl* lpVtbl;   \
    };                                      \
    typedef struct iface##Vtbl iface##Vtbl; \
    struct iface##Vtbl
#define DECLARE_INTERFACE_(iface, base) DECLARE_INTERFACE(iface)
#endif

DEFINE_GUID(IID_IUnknown, 0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

typedef struct IUnknown IUnknown;
#undef INTERFACE
#define INTERFACE IUnknown
DECLARE_INTERFACE(IUnknown) {
    STDMETHOD(QueryInterface)(THIS_ REFIID riid, void** ppvObject) PURE;
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;
    STDMETHOD_(ULONG, Release)(THIS) PURE;
};
#undef INTERFACE
typedef IUnknown* LPUNKNOWN;

#if defined(COBJMACROS) && (!defined(__cplusplus) || defined(CINTERFACE))
#define IUnknown_QueryInterface(p, a, b) (p)->lpVtbl->QueryInterface(p, a, b)
#define IUnknown_AddRef(p) (p)->lpVtbl->AddRef(p)
#define IUnknown_Release(p) (p)->lpVtbl->Release(p)
#endif
