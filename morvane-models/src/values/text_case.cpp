#include "morvane/models/generator.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdint>

namespace morvane::models {
namespace {

// The root locale gives Unicode's default, locale-independent mappings.
const icu::Locale& root() { return icu::Locale::getRoot(); }

std::string to_utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Upper-cases the first character of every white-space separated word with
// its full upper-case mapping and lower-cases every other character on its
// own, so a capital sigma keeps its medial form.
std::string title_case(const icu::UnicodeString& text) {
    icu::UnicodeString out;
    bool word_start = true;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        i = text.moveIndex32(i, 1);
        if (u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) {
            out.append(c);
            word_start = true;
            continue;
        }
        icu::UnicodeString one(c);
        if (word_start)
            one.toUpper(root());
        else
            one.toLower(root());
        out.append(one);
        word_start = false;
    }
    return to_utf8(out);
}

}  // namespace

std::string apply_text_case(TextCase text_case, std::string_view text) {
    // ICU lengths are 32-bit; a text beyond that is left as it is rather than
    // cut short.
    if (text_case == TextCase::Normal || text.size() > static_cast<std::size_t>(INT32_MAX)) return std::string(text);
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    switch (text_case) {
        case TextCase::Normal: break;
        case TextCase::Upper: return to_utf8(unicode.toUpper(root()));
        // Whole-string lower-casing applies the final-sigma rule.
        case TextCase::Lower: return to_utf8(unicode.toLower(root()));
        case TextCase::Title: return title_case(unicode);
    }
    return std::string(text);
}

}  // namespace morvane::models
