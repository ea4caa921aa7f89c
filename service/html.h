#pragma once

#include <QString>
#include <QStringView>

namespace mirulex::service {

// Ordinary escaping for text a browser reads: & < > " '.
[[nodiscard]] QString escapeHtml(QStringView text);

// The escaping of a translation in the GET result page, which the program's scraper undoes:
// quotes and apostrophes come out double-escaped and line breaks as an escaped <br>.
[[nodiscard]] QString escapeTranslationResult(QStringView text);

// A complete UTF-8 page of one of the sites: head, site header, the body, the footer's HTML.
[[nodiscard]] QString htmlPage(const QString& siteName, const QString& title,
                               const QString& bodyHtml, const QString& footerHtml);

// "text/html; charset=utf-8"
[[nodiscard]] const char* htmlType();

}  // namespace mirulex::service
