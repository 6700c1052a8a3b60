/*
 * Converts between file bytes and editor text, one character per byte except at line ends. CR LF
 * and a bare LF both become a line break, which is written back as CR LF, while a lone CR travels
 * as IDE_LONE_CR.
 */
#include "lom_text.h"

#include "lomcore/doc_files.h"

QString lom_text_from_bytes(std::string_view bytes)
{
    QString out;
    out.reserve(qsizetype(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r') {
            // In CR CR LF the first CR is kept as lone and the second is dropped.
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                continue;  // the LF makes the line break
            out += QChar(char16_t(IDE_LONE_CR));
        } else {
            out += QChar(char16_t(c));
        }
    }
    return out;
}

std::string lom_bytes_from_text(const QString& raw, bool* lossy)
{
    std::string out;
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
