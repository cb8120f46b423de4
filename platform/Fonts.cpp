// The face of Han characters. Fontconfig's fallback for them follows the locale: a Japanese or a
// traditional Chinese face would show a Chinese text in that language's forms, or mix into it
// character by character where it lacks some. The platform's language names the face instead.
#include "platform/controls/Shared.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <string>

#include <fontconfig/fontconfig.h>

namespace {

QString hanFamily; // empty: the locale's choice

// The family fontconfig prefers for texts in `language` ("zh_CN"), if it covers them.
QString FamilyFor(std::string_view language)
{
    std::string lang(language);
    std::replace(lang.begin(), lang.end(), '_', '-');
    std::transform(lang.begin(), lang.end(), lang.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    const auto* name = reinterpret_cast<const FcChar8*>(lang.c_str());

    FcPattern* pattern = FcPatternCreate();
    FcLangSet* wanted = FcLangSetCreate();
    FcLangSetAdd(wanted, name);
    FcPatternAddLangSet(pattern, FC_LANG, wanted);
    FcLangSetDestroy(wanted);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return {};

    QString family;
    FcLangSet* covered = nullptr;
    FcChar8* found = nullptr;
    if (FcPatternGetLangSet(match, FC_LANG, 0, &covered) == FcResultMatch &&
        FcLangSetHasLang(covered, name) == FcLangEqual &&
        FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch)
        family = QString::fromUtf8(reinterpret_cast<const char*>(found));
    FcPatternDestroy(match);
    return family;
}

bool IsCjk(const QString& family)
{
    const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
    return std::any_of(systems.begin(), systems.end(), [](QFontDatabase::WritingSystem s) {
        return s >= QFontDatabase::SimplifiedChinese && s <= QFontDatabase::Korean;
    });
}

} // namespace

void SetHanLanguage(std::string_view language) { hanFamily = FamilyFor(language); }

QFont InLanguage(QFont font)
{
    if (hanFamily.isEmpty())
        return font;
    // Latin text keeps the face the locale resolves, unless that is itself a CJK face (a
    // Japanese one in a Japanese locale): then the language's face shows every character, as it
    // does in the language's own locale.
    const QString resolved = QFontInfo(font).family();
    QStringList families{hanFamily};
    if (!resolved.isEmpty() && resolved != hanFamily && !IsCjk(resolved))
        families.prepend(resolved);
    font.setFamilies(families);
    return font;
}
