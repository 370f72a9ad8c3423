// Screenshots as another reader sees them: the PNG written here is decoded by the platform's own
// imaging codecs and must give back every pixel.
#include <windows.h>
#include <wincodec.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "png_writer.h"

namespace {

// Decodes a PNG into top-down RGB bytes; empty on any failure.
std::vector<uint8_t> decode(const std::string &path, UINT &width, UINT &height)
{
    std::vector<uint8_t> rgb;
    IWICImagingFactory *factory = nullptr;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void **>(&factory))))
        return rgb;
    std::wstring wide(path.begin(), path.end());
    IWICBitmapDecoder *decoder = nullptr;
    IWICBitmapFrameDecode *frame = nullptr;
    IWICFormatConverter *converter = nullptr;
    if (SUCCEEDED(factory->CreateDecoderFromFilename(wide.c_str(), nullptr, GENERIC_READ,
                                                     WICDecodeMetadataCacheOnDemand, &decoder)) &&
        SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(frame->GetSize(&width, &height)) &&
        SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
        SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat24bppRGB, WICBitmapDitherTypeNone, nullptr, 0,
                                        WICBitmapPaletteTypeCustom))) {
        std::vector<uint8_t> pixels(size_t(width) * height * 3);
        if (SUCCEEDED(converter->CopyPixels(nullptr, width * 3, UINT(pixels.size()), pixels.data())))
            rgb.swap(pixels);
    }
    if (converter)
        converter->Release();
    if (frame)
        frame->Release();
    if (decoder)
        decoder->Release();
    factory->Release();
    return rgb;
}

TEST(PngWriter, DecodesToTheSamePixels)
{
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    struct Case {
        const char *what;
        int width, height;
    };
    // Single pixels, rows shorter than a pixel's bytes of look-back, runs longer than one match
    // (258) and runs that cross from one row into the next.
    const Case cases[] = {{"one pixel", 1, 1}, {"one row", 700, 1}, {"one column", 1, 50}, {"screen", 1280, 1024}};
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string path = std::string(temp) + "png-writer-test.png";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> rgb(size_t(c.width) * c.height * 3);
        unsigned seed = 7;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                uint8_t *p = &rgb[(size_t(y) * c.width + x) * 3];
                seed = seed * 1103515245 + 12345;
                if (y % 5 == 0 && x % 3 != 0)  // noise
                    p[0] = uint8_t(seed >> 16), p[1] = uint8_t(seed >> 8), p[2] = uint8_t(seed >> 24);
                else if (x < c.width / 2)  // a flat area
                    p[0] = 212, p[1] = 208, p[2] = 200;
                else  // gradients
                    p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x ^ y);
            }
        ASSERT_TRUE(testenv::write_png(path, c.width, c.height, rgb));
        UINT width = 0, height = 0;
        std::vector<uint8_t> back = decode(path, width, height);
        ASSERT_EQ(width, UINT(c.width));
        ASSERT_EQ(height, UINT(c.height));
        EXPECT_TRUE(back == rgb) << "the decoded pixels differ";
    }
    DeleteFileA(path.c_str());
    CoUninitialize();
}

}  // namespace
