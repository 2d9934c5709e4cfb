#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/zenkar.h"

// The verification picture renderer: turns the server's grey picture into
// ARGB pixels for the user interface, and can draw such a picture itself
// from TrueType fonts (a few characters, sheared or rotated, over noise).
// One object for the process (SGetVerificationCode); everything runs on the
// thread that ticks the client core.

// Picture size: four 32 x 32 character cells side by side.
inline constexpr uint32_t kVerifyPicWidth = 128;
inline constexpr uint32_t kVerifyPicHeight = 32;
inline constexpr uint32_t kVerifyPicPixels = kVerifyPicWidth * kVerifyPicHeight;
inline constexpr uint32_t kVerifyCellSize = 32;
inline constexpr int32_t kVerifyMaxChars = 4;
inline constexpr int32_t kVerifyMaxDistortions = 2;
inline constexpr uint32_t kVerifyRandomSeed = 42;

// Results: 0 success, else one of these.
enum : int32_t {
    kVerifyOk = 0,
    kVerifyErrNoFileObject = 1,
    kVerifyErrOpen = 2,
    kVerifyErrEmptyFile = 3,
    kVerifyErrNoMemory = 4,
    kVerifyErrRead = 5,
    kVerifyErrFace = 6,
    kVerifyErrCharMap = 7,
    kVerifyErrNoOutPicture = 8,
    kVerifyErrNoCodes = 9,
    kVerifyErrNoCodeCount = 10,
    kVerifyErrNoParams = 11,
    kVerifyErrFewParams = 13,
    kVerifyErrNoPath = 14,
    kVerifyErrNoGrey = 15,
    kVerifyErrNoSize = 16,
    kVerifyErrNoOut = 17,
    kVerifyErrOutTooSmall = 18,
};

// How one character of a rendered picture is drawn.
struct SVerifyGlyphParam {
    int32_t fontIndex = -1;
    int32_t rotation = 0;   // degrees; 360 or more, or -360 or less, count as 0
    int32_t shearX = 0;
    int32_t shearY = 0;
    uint8_t size = 0;       // points
};

// One rendered glyph: 8-bit coverage, rows from the top, `width` bytes a row.
struct SVerifyGlyph {
    int32_t width = 0;
    int32_t rows = 0;
    bool mono = false;
    std::vector<uint8_t> coverage;
};

// One loaded TrueType font: the file's bytes, the face made from them, the
// transform of the next glyph and the glyphs already rendered.
class SFreeTypeFont {
public:
    SFreeTypeFont() = default;
    ~SFreeTypeFont();
    SFreeTypeFont(const SFreeTypeFont&) = delete;
    SFreeTypeFont& operator=(const SFreeTypeFont&) = delete;

    // 0 or a kVerifyErr code (2 to 7) for the file at `path`.
    int32_t Load(void* library, const char* path);
    // The transform of the glyphs rendered from now on.
    void SetTransform(int32_t shearX, int32_t shearY, int32_t rotation);
    // The glyph of a character at a size, rendered on first use with the
    // current transform; null when the font cannot draw it.
    const SVerifyGlyph* GetGlyph(uint8_t size, uint32_t code);
    const std::string& Path() const { return m_path; }

private:
    bool SetSize(uint8_t size);

    std::string m_path;
    std::unique_ptr<uint8_t[]> m_bytes;
    void* m_face = nullptr;   // FT_Face
    int32_t m_shearX = 0;
    int32_t m_shearY = 0;
    int32_t m_rotation = 0;
    // A glyph drawn sheared or turned is another picture than the plain
    // one: the transform is part of the key.
    using Key = std::tuple<uint32_t, uint8_t, int32_t, int32_t, int32_t>;
    std::map<Key, std::unique_ptr<SVerifyGlyph>> m_glyphs;
};

class IVerificationCode : public IZenkar {
public:
    virtual int32_t LoadFont(const char* path, int32_t* outIndex) = 0;
    virtual int32_t Render(uint8_t* outPicture, uint32_t outLength, int32_t noisePercent, const uint32_t* codes,
                           int32_t codeCount, int32_t fontIndex, int32_t distortionCount, int32_t distortionValue,
                           SVerifyGlyphParam* params, int32_t paramCount) = 0;
    virtual int32_t GreyToARGB(const uint8_t* grey, uint32_t width, uint32_t height, uint32_t* out,
                               uint32_t outCount) = 0;
    virtual void FreeFonts() = 0;
};

class SVerificationCode final : public IVerificationCode {
public:
    SVerificationCode() = default;
    ~SVerificationCode() override;
    SVerificationCode(const SVerificationCode&) = delete;
    SVerificationCode& operator=(const SVerificationCode&) = delete;

    // The process's object is never counted down: constants.
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    int32_t GetRefCount() override { return 1; }

    // Reads a TrueType font through the pack file object and appends it to
    // the font list; its 0-based index goes to *outIndex. FreeType is
    // started by the first call. 14 for a null path or out index.
    int32_t LoadFont(const char* path, int32_t* outIndex) override;
    // Draws up to four characters (cells of 32 x 32) over noise into a
    // 128 x 32 grey picture stored bottom row first, and copies at most
    // 4,096 bytes of it to outPicture. Distortions shear randomly chosen
    // characters (and set their font), changing `params`.
    int32_t Render(uint8_t* outPicture, uint32_t outLength, int32_t noisePercent, const uint32_t* codes,
                   int32_t codeCount, int32_t fontIndex, int32_t distortionCount, int32_t distortionValue,
                   SVerifyGlyphParam* params, int32_t paramCount) override;
    // Grey levels stored bottom row first to opaque grey ARGB pixels from
    // the top row, ORed into `out` (the caller clears it). Nothing is
    // written on failure.
    int32_t GreyToARGB(const uint8_t* grey, uint32_t width, uint32_t height, uint32_t* out,
                       uint32_t outCount) override;
    // Frees the fonts, the last loaded first.
    void FreeFonts() override;

    int32_t FontCount() const { return static_cast<int32_t>(m_fonts.size()); }
    SFreeTypeFont* Font(int32_t index);
    // The noise generator: one 32-bit linear congruential state.
    void SeedRandom(uint32_t seed) { m_random = seed; }
    uint32_t NextRandom();

private:
    bool PercentHit(int32_t percent) { return static_cast<int32_t>(NextRandom() % 100) < percent; }

    void* m_library = nullptr;   // FT_Library, made by the first LoadFont
    std::vector<std::unique_ptr<SFreeTypeFont>> m_fonts;
    uint32_t m_random = kVerifyRandomSeed;
};

// The process's renderer, made on first use.
SVerificationCode* SGetVerificationCode();
