/*
 * Converts file bytes to editor text and back, one character per byte apart from line ends.
 * Unedited text returns the same bytes, except that a bare LF is saved as CR LF.
 */
#include "lom_text.h"

#include "lomeditor/core/doc_files.h"

QString lom_text_from_bytes(std::string_view bytes)
{
    // Latin-1 is the byte values one to one.
    QString out = QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    if (!out.contains(QLatin1Char('\r')))
        return out;
    // Pairs go first, or their CR would be taken for a lone one.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));  // the LF makes the line break
    out.replace(QLatin1Char('\r'), QChar(char16_t(IDE_LONE_CR)));
    return out;
}

std::string lom_bytes_from_text(const QString& raw, bool* lossy)
{
    std::string out;
    // The extra sixteenth leaves room for line breaks, which grow to two bytes.
    out.reserve(size_t(raw.size()) + size_t(raw.size()) / 16);
    bool lost = false;
    for (QChar ch : raw) {
        char16_t u = ch.unicode();
        if (u == QChar::ParagraphSeparator || u == QChar::LineSeparator || u == '\n') {
            out += "\r\n";
        } else if (u == IDE_LONE_CR) {
            out += '\r';
        } else if (u <= 0xFF) {
            out += char(u);
        } else {
            out += '?';
            lost = true;
        }
    }
    if (lossy)
        *lossy = lost;
    return out;
}
