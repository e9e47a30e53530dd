// Checks of a COM object's QueryInterface: which interfaces it answers to,
// that an answer is the object itself with one more reference, and that a
// refusal leaves a null pointer.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace umbra_test {

inline void ExpectAnswersOnly(IUnknown* object, std::initializer_list<std::reference_wrapper<const IID>> answered,
                              const IID& refused) {
    const ULONG held = object->AddRef() - 1;
    object->Release();
    for (const IID& iid : answered) {
        void* answer = nullptr;
        ASSERT_EQ(object->QueryInterface(iid, &answer), S_OK);
        EXPECT_EQ(answer, static_cast<void*>(object));
        EXPECT_EQ(object->Release(), held) << "the answer added one reference";
    }
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(object->QueryInterface(refused, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

}  // namespace umbra_test
