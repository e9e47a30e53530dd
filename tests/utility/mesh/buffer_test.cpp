// ID3DXBuffer: size, zero fill, reference counting and interface queries.
#include <d3dx9.h>

#include <gtest/gtest.h>

#include "interface_checks.h"

// The size 17 is no multiple of four, so a size rounded up would show in GetBufferSize.
TEST(Buffer, IsZeroFilledWithTheAskedSize) {
    ID3DXBuffer* buffer = nullptr;
    ASSERT_EQ(D3DXCreateBuffer(17, &buffer), S_OK);
    ASSERT_EQ(buffer->GetBufferSize(), 17u);
    auto* bytes = static_cast<unsigned char*>(buffer->GetBufferPointer());
    for (int i = 0; i < 17; ++i) EXPECT_EQ(bytes[i], 0);
    EXPECT_EQ(buffer->Release(), 0u);
}

// A new buffer starts with one reference, its creator's. AddRef then answers 2 only if the
// interface check before it gave back each reference it took.
TEST(Buffer, CountsReferencesAndAnswersItsInterfaces) {
    ID3DXBuffer* buffer = nullptr;
    ASSERT_EQ(D3DXCreateBuffer(4, &buffer), S_OK);
    umbra_test::ExpectAnswersOnly(buffer, {IID_IUnknown, IID_ID3DXBuffer}, IID_IDirect3DTexture9);
    EXPECT_EQ(buffer->AddRef(), 2u);
    EXPECT_EQ(buffer->Release(), 1u);
    EXPECT_EQ(buffer->Release(), 0u);
}

// With no place to return the buffer, the call fails instead of writing through the null pointer.
TEST(Buffer, RejectsANullOut) { EXPECT_EQ(D3DXCreateBuffer(4, nullptr), D3DERR_INVALIDCALL); }
