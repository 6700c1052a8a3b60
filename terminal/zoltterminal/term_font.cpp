/*
 * Settles the font family on the first call: the embedded font if compiled in and registered under
 * the expected name, otherwise DejaVu Sans Mono.
 */
#include "term_font.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QStringList>

#ifdef DMS_TERM_FONT_DATA
#include "qv_font_data.h"
#endif

QString term_font_family()
{
    static const QString family = [] {
#ifdef DMS_TERM_FONT_DATA
        // fromRawData does not copy, so the array must outlive its use.
        QByteArray data =
            QByteArray::fromRawData(reinterpret_cast<const char*>(QV_FONT_DATA), QV_FONT_SIZE);
        int id = QFontDatabase::addApplicationFontFromData(data);
        if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains("QV_FONT"))
            return QString("QV_FONT");
#endif
        return QString("DejaVu Sans Mono");
    }();
    return family;
}
