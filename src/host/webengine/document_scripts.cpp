/*
 * Builds JavaScript source for a page; nothing is run here, and the caller gets the outcome as the
 * script's value. Where a script needs an element that is absent, that value is null.
 * rememberFollowedLinks() and takeFollowedLink() work as a pair through
 * window.mirulexFollowedLink: the listener must be installed before the click that is to be read.
 */
#include "host/webengine/document_scripts.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace mirulex::host::scripts {

namespace {

// "(function(a, b) { body })(<json a>, <json b>)": the arguments travel as one JSON array
// spread into the call, never spliced into the body.
QString call(const QString& parameters, const QString& body, const QJsonArray& arguments = {}) {
    const QString json = QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
    // The three-argument arg() fills all places in one pass, so a "%1" inside the body or the JSON
    // stays as it is. Arguments "a" and "b" end the script with .apply(null,["a","b"]).
    return QStringLiteral("(function(%1){%2}).apply(null,%3)").arg(parameters, body, json);
}

}  // namespace

QString bodyInnerHtml() {
    return call({}, QStringLiteral("return document.body ? document.body.innerHTML : null;"));
}

QString setBodyInnerHtml(const QString& html) {
    return call(QStringLiteral("html"),
                QStringLiteral("if (!document.body) return null; document.body.innerHTML = html;"
                               " return true;"),
                {html});
}

// Each call adds another style element, even for a name already used.
QString appendStyleSheet(const QString& name, const QString& css) {
    return call(QStringLiteral("name,css"),
                QStringLiteral("var s = document.createElement('style');"
                               "s.setAttribute('data-name', name); s.textContent = css;"
                               "(document.head || document.documentElement).appendChild(s);"
                               "return true;"),
                {name, css});
}

// namedItem() matches an id or a name and returns a collection, which has no tagName, when several
// elements match. Form fields show their value, so innerText would not change what they display.
QString setInnerTextByName(const QString& name, const QString& text) {
    return call(QStringLiteral("name,text"),
                QStringLiteral("var e = document.all.namedItem(name);"
                               "if (e && !e.tagName) e = e[0];"  // several matches: the first
                               "if (!e) return null;"
                               "if (/^(INPUT|TEXTAREA|SELECT)$/.test(e.tagName)) e.value = text;"
                               "else e.innerText = text;"
                               "return true;"),
                {name, text});
}

QString innerTextById(const QString& id) {
    return call(QStringLiteral("id"),
                QStringLiteral("var e = document.getElementById(id);"
                               "return e ? e.innerText : null;"),
                {id});
}

QString clickById(const QString& id) {
    return call(QStringLiteral("id"),
                QStringLiteral("var e = document.getElementById(id);"
                               "if (!e) return null; e.click(); return true;"),
                {id});
}

// The capture phase sees the click before the link's own handlers can stop it. closest() finds the
// link around a clicked child, and getAttribute() keeps the href as written, unresolved. A click
// elsewhere resets the memory to null.
QString rememberFollowedLinks() {
    return QStringLiteral(
        "document.addEventListener('click', function(event) {"
        "  var link = event.target instanceof Element ? event.target.closest('a[href], area[href]')"
        "                                             : null;"
        "  window.mirulexFollowedLink = link ? link.getAttribute('href') : null;"
        "}, true);");
}

// Reading clears the memory, so one click is reported once.
QString takeFollowedLink() {
    return call({}, QStringLiteral("var href = window.mirulexFollowedLink;"
                                   " window.mirulexFollowedLink = null;"
                                   " return typeof href === 'string' ? href : null;"));
}

}  // namespace mirulex::host::scripts
