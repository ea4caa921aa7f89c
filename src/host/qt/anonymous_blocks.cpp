/*
 * Copies markup through in one pass and adds only div wrappers around inline runs. The depth
 * counts open block elements, afterBlock records that one has ended at the top level, and open
 * says that a wrapper still needs its end tag. For a div holding a, followed by b, a br and c, the
 * output keeps the div and puts b, br and c together in one new div.
 */
#include "host/qt/anonymous_blocks.h"

#include <QStringList>
#include <algorithm>

namespace mirulex::host {

namespace {

const QStringList kBlockElements = {
    QStringLiteral("address"), QStringLiteral("blockquote"), QStringLiteral("center"),
    QStringLiteral("dd"),      QStringLiteral("div"),        QStringLiteral("dl"),
    QStringLiteral("dt"),      QStringLiteral("h1"),         QStringLiteral("h2"),
    QStringLiteral("h3"),      QStringLiteral("h4"),         QStringLiteral("h5"),
    QStringLiteral("h6"),      QStringLiteral("hr"),         QStringLiteral("li"),
    QStringLiteral("ol"),      QStringLiteral("p"),          QStringLiteral("pre"),
    QStringLiteral("table"),   QStringLiteral("ul")};

struct Tag {
    QString name;  // lower case; empty for comments and declarations
    bool closing = false;
    bool selfClosing = false;
};

// Reads the name from after the bracket and any slash up to the first character that is no letter
// or digit. An end tag DIV gives "div" with closing set; a comment stops at its exclamation mark,
// so its name stays empty.
Tag parseTag(QStringView tag) {
    Tag parsed;
    qsizetype at = 1;
    if (at < tag.size() && tag[at] == u'/') {
        parsed.closing = true;
        ++at;
    }
    const qsizetype start = at;
    while (at < tag.size() && tag[at].isLetterOrNumber()) {
        ++at;
    }
    parsed.name = tag.mid(start, at - start).toString().toLower();
    parsed.selfClosing = tag.endsWith(u"/>") || parsed.name == u"hr";
    return parsed;
}

}  // namespace

QString withAnonymousBlocks(const QString& markup) {
    QString out;
    out.reserve(markup.size() + 32);
    int depth = 0;
    bool afterBlock = false;
    bool open = false;
    const auto openBlock = [&] {
        if (depth == 0 && afterBlock && !open) {
            out += QStringLiteral("<div>");
            open = true;
        }
    };
    qsizetype at = 0;
    while (at < markup.size()) {
        if (markup[at] != u'<') {
            qsizetype next = markup.indexOf(u'<', at);
            if (next < 0) {
                next = markup.size();
            }
            const QStringView text = QStringView(markup).mid(at, next - at);
            // Blank text between two blocks is copied but opens no wrapper, which would add an
            // empty block.
            if (!text.trimmed().isEmpty()) {
                openBlock();
            }
            out += text;
            at = next;
            continue;
        }
        qsizetype end = markup.indexOf(u'>', at);
        end = end < 0 ? markup.size() : end + 1;
        const QStringView text = QStringView(markup).mid(at, end - at);
        const Tag tag = parseTag(text);
        const bool block = kBlockElements.contains(tag.name);
        // The wrapper ends before the next top-level block starts, so the two stay siblings.
        if (block && !tag.closing && depth == 0 && open) {
            out += QStringLiteral("</div>");
            open = false;
        }
        if (!block && !tag.name.isEmpty()) {
            openBlock();
        }
        out += text;
        if (block) {
            if (tag.closing) {
                // A stray end tag leaves the depth at 0; at -1 the runs after it would no longer
                // count as top level.
                depth = std::max(0, depth - 1);
            } else if (!tag.selfClosing) {
                ++depth;
            }
            if (depth == 0) {
                afterBlock = true;
            }
        }
        at = end;
    }
    if (open) {
        out += QStringLiteral("</div>");
    }
    return out;
}

}  // namespace mirulex::host
