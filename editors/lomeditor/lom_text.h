// Macro files are bytes: every byte value is kept as it is (one character per byte, the
// characters U+0000..U+00FF), lines end CR LF when saved.
#pragma once

#include <QString>
#include <string>
#include <string_view>

// The file's bytes as editor text: CR LF and LF become line breaks, a CR that ends no line
// is kept as a private character.
QString lom_text_from_bytes(std::string_view bytes);

// The editor's raw text (paragraph separators between lines) as file bytes with CR LF line
// ends. A character outside U+0000..U+00FF (typed or pasted) is written as '?'; *lossy (when
// given) tells whether that happened.
std::string lom_bytes_from_text(const QString& raw, bool* lossy = nullptr);
