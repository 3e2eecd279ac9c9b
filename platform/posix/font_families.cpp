/*
 * Lists the family names of the installed fonts through fontconfig. Small deleters let unique_ptr
 * free fontconfig's objects on each way out.
 */
#include "platform/font_families.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace teishutsu {
namespace {

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

}  // namespace

std::vector<std::string> InstalledFontFamilies() {
    std::vector<std::string> families;
    // This configuration belongs to the function, not to fontconfig's current one, so it must be
    // destroyed below.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) return families;
    const std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    const std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
        FcObjectSetBuild(FC_FAMILY, static_cast<char*>(nullptr)));
    const std::unique_ptr<FcFontSet, FontSetDeleter> fonts(
        pattern && objects ? FcFontList(config, pattern.get(), objects.get()) : nullptr);
    if (fonts) {
        for (int i = 0; i < fonts->nfont; ++i) {
            FcChar8* family = nullptr;
            // One font can carry several family names, so the index runs until there is no match.
            // The strings belong to the font set and are copied before it is freed; repeated names
            // are not removed.
            for (int n = 0;
                 FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n) {
                families.emplace_back(reinterpret_cast<const char*>(family));
            }
        }
    }
    FcConfigDestroy(config);
    return families;
}

}  // namespace teishutsu
