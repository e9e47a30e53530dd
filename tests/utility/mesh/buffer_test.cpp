// ID3DXBuffer: size, zero fill, reference counting and interface queries.
#include <d3dx9.h>

#include <gtest/gtest.h>

TEST(Buffer, IsZeroFilledWithTheAskedSize) {
    ID3DXBuffer* buffer = nullptr;
    ASSERT_EQ(D3DXCreateBuffer(17, &buffer), S_OK);
    ASSERT_EQ(buffer->GetBufferSize(), 17u);
    auto* bytes = static_cast<unsigned char*>(buffer->GetBufferPointer());
    for (int i = 0; i < 17; ++i) EXPECT_EQ(bytes[i], 0);
    EXPECT_EQ(buffer->Release(), 0u);
}

TEST(Buffer, CountsReferencesAndAnswersItsInterfaces) {
    ID3DXBuffer* buffer = nullptr;
    ASSERT_EQ(D3DXCreateBuffer(4, &buffer), S_OK);
    void* unknown = nullptr;
    ASSERT_EQ(buffer->QueryInterface(IID_IUnknown, &unknown), S_OK);
    EXPECT_EQ(unknown, static_cast<IUnknown*>(buffer));
    void* same = nullptr;
    ASSERT_EQ(buffer->QueryInterface(IID_ID3DXBuffer, &same), S_OK);
    EXPECT_EQ(same, buffer);
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(buffer->QueryInterface(IID_IDirect3DTexture9, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(buffer->Release(), 2u);
    EXPECT_EQ(buffer->Release(), 1u);
    EXPECT_EQ(buffer->Release(), 0u);
}

TEST(Buffer, RejectsANullOut) { EXPECT_EQ(D3DXCreateBuffer(4, nullptr), D3DERR_INVALIDCALL); }
