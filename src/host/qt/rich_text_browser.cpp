#include "host/qt/rich_text_browser.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QtMath>
#include <chrono>
#include <utility>

#include "host/qt/anonymous_blocks.h"
#include "host/qt/browser_module.h"
#include "host/qt/deferred_browser.h"
#include "host/qt/menu_captions.h"

namespace mirulex::host {

namespace {

const QString kBlank = QStringLiteral("about:blank");
// The engine's default text size, so that a page reads the same in either browser.
constexpr int kDefaultFontPixels = 16;

// Text in the scripts and styles of an entry (the headword box, kana and kanji, Latin words, a
// link, the small print): laid out and drawn off screen once the window is up, so that the first
// entry does not wait for its fonts to be found and loaded.
const QString kWarmUpSample = QStringLiteral(
    "<div style=\"background-color:#CCCCCC; padding:5\">猫【ねこ】</div><br>"
    "<b>1</b> (1) 〔名詞・かな書き〕カタカナ cat; <a href=\"#\">動物</a>"
    "<br><small>出典：EDICT（© CC BY-SA 3.0）</small>");
// Well after the window's first frame and the lookup of a selection taken at start.
constexpr std::chrono::milliseconds kWarmUpDelay{300};

bool isBlank(const QString& url) {
    return url.trimmed().compare(kBlank, Qt::CaseInsensitive) == 0;
}

// Qt's rich-text view, cut down to what a page of the program may do: it loads no resource
// (images, style sheets), and it reports the link under the pointer as the page wrote it.
class PageView final : public QTextBrowser {
  public:
    explicit PageView(QWidget* parent) : QTextBrowser(parent) {
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setFrameShape(QFrame::NoFrame);
        QFont font = document()->defaultFont();
        font.setPixelSize(kDefaultFontPixels);
        document()->setDefaultFont(font);
    }

    QVariant loadResource(int /*type*/, const QUrl& /*name*/) override { return {}; }

    // The link the last press was on, as written; empty when it was on none.
    [[nodiscard]] QString takePressedAnchor() { return std::exchange(pressedAnchor_, {}); }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        pressedAnchor_ = anchorAt(event->position().toPoint());
        QTextBrowser::mousePressEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu menu(this);
        QAction* copy = menu.addAction(kCopyCaption.toString(), this, &QTextBrowser::copy);
        copy->setEnabled(textCursor().hasSelection());
        if (const QString link = anchorAt(event->pos()); !link.isEmpty()) {
            menu.addAction(kCopyLinkCaption.toString(), this,
                           [link] { QApplication::clipboard()->setText(link); });
        }
        menu.addSeparator();
        menu.addAction(kSelectAllCaption.toString(), this, &QTextBrowser::selectAll);
        menu.exec(event->globalPos());
    }

  public:
    // Shows the page with the scroll bar as Qt sets it for any page: shown if and only if the page
    // is taller than the view without it. Qt drops the old page first, and the bar with it, so
    // that a tall page is laid out at the full width and then again once the bar is back; a page
    // expected to be tall is laid out with the bar from the start.
    void showPage(const QString& html, bool expectTall) {
        if (!expectTall) {
            setHtml(html);
            return;
        }
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setHtml(html);
        if (!tallerAtAnyWidth()) {
            setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // decided at the full width
        }
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }

  private:
    // Whether the page as laid out is taller than the view however much wider it were: widening
    // takes at most one line off for each line that was broken to fit, not at a line break.
    [[nodiscard]] bool tallerAtAnyWidth() const {
        const QTextDocument& page = *document();
        qreal least = page.documentLayout()->documentSize().height();
        for (QTextBlock block = page.begin(); block.isValid(); block = block.next()) {
            const QTextLayout* const layout = block.layout();
            const QString text = block.text();
            for (int at = 0; layout != nullptr && at + 1 < layout->lineCount(); ++at) {
                const QTextLine line = layout->lineAt(at);
                const int last = line.textStart() + line.textLength() - 1;
                if (last < 0 || last >= text.size() || text.at(last) != QChar::LineSeparator) {
                    least -= line.height();
                }
            }
        }
        return qFloor(least) > viewport()->height();
    }

    QString pressedAnchor_;
};

}  // namespace

RichTextBrowser::RichTextBrowser(QWidget* parentWidget, const BrowserOptions& options,
                                 QObject* parent)
    : WidgetBrowser(parentWidget, parent), options_(options), view_(new PageView(container_)) {
    auto* layout = new QVBoxLayout(container_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // The view, or the other page's own container, covers this one whole. Filled, it would be
    // drawn apart from the view whenever both are to be drawn, and with it the view's scroll bar,
    // a second time.
    container_->setAutoFillBackground(false);
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);
    auto* view = static_cast<PageView*>(view_);
    connect(view_, &QTextBrowser::anchorClicked, this, [this, view](const QUrl& url) {
        QString written = view->takePressedAnchor();
        if (written.isEmpty()) {
            written = view->textCursor().charFormat().anchorHref();  // chosen with the keyboard
        }
        if (written.isEmpty()) {
            written = url.toString();
        }
        // After the view has finished with the click: the handler may replace the page.
        QMetaObject::invokeMethod(
            this,
            [this, written, serial = navigationSerial_] {
                if (serial == navigationSerial_) {
                    onLinkActivated(written);
                }
            },
            Qt::QueuedConnection);
    });
    QTimer::singleShot(kWarmUpDelay, this, &RichTextBrowser::warmUp);
}

RichTextBrowser::~RichTextBrowser() {
    // The other page's browser goes before the container that holds its view.
    other_.reset();
    deleteContainer();
}

bool RichTextBrowser::hasEngine() const {
    return other_ ? other_->hasEngine() : browserEngine() != nullptr;
}

void RichTextBrowser::Navigate2(const QString& url) {
    if (isBlank(url)) {
        navigateBlank();
    } else {
        navigateElsewhere(url, false);
    }
}

void RichTextBrowser::navigateBlank() {
    ++navigationSerial_;
    bool cancel = false;
    emit BeforeNavigate2(kBlank, &cancel);
    if (cancel) {
        return;
    }
    dropOtherPage();
    body_.clear();
    styleSheets_.clear();
    render();
    busy_ = true;
    // Completion is reported later, as for any navigation, so handlers never run inside Navigate2.
    QMetaObject::invokeMethod(
        this,
        [this, serial = navigationSerial_] {
            if (serial != navigationSerial_) {
                return;
            }
            busy_ = false;
            hasBlankPage_ = true;
            emit DocumentComplete(kBlank);
        },
        Qt::QueuedConnection);
}

void RichTextBrowser::onLinkActivated(const QString& written) {
    ++navigationSerial_;
    bool cancel = false;
    emit BeforeNavigate2(written, &cancel);
    if (!cancel) {
        navigateElsewhere(written, true);
    }
}

void RichTextBrowser::navigateElsewhere(const QString& url, bool asked) {
    ++navigationSerial_;
    busy_ = false;
    if (!other_) {
        other_ = std::make_unique<DeferredBrowser>(container_, options_);
        other_->setSilent(silent_);
        other_->setOffline(offline_);
        container_->layout()->addWidget(other_->widget());
        connect(other_.get(), &Browser::DocumentComplete, this, &Browser::DocumentComplete);
        connect(other_.get(), &Browser::ProgressChange, this, &Browser::ProgressChange);
        connect(
            other_.get(), &Browser::BeforeNavigate2, this,
            [this](const QString& target, bool* cancel) {
                // The engine spells the address its own way (a host in lower case).
                if (!approved_.isEmpty() && QUrl(target) == QUrl(approved_)) {
                    approved_.clear();
                    return;
                }
                emit BeforeNavigate2(target, cancel);
            },
            Qt::DirectConnection);
    }
    approved_ = asked ? url : QString();
    other_->Navigate2(url);
    approved_.clear();
    if (!other_->hasEngine()) {
        dropOtherPage();  // nothing to show it with: the own page stays
        return;
    }
    view_->hide();
    other_->setVisible(true);
}

void RichTextBrowser::dropOtherPage() {
    if (other_) {
        other_.reset();
        view_->show();
    }
}

QString RichTextBrowser::LocationURL() const {
    if (other_) {
        return other_->LocationURL();
    }
    return hasBlankPage_ ? kBlank : QString();
}

bool RichTextBrowser::Busy() const {
    return other_ ? other_->Busy() : busy_;
}

void RichTextBrowser::setSilent(bool silent) {
    silent_ = silent;
    if (other_) {
        other_->setSilent(silent);
    }
}

void RichTextBrowser::setOffline(bool offline) {
    offline_ = offline;
    if (other_) {
        other_->setOffline(offline);
    }
}

std::optional<QString> RichTextBrowser::bodyInnerHtml() {
    if (other_) {
        return other_->bodyInnerHtml();
    }
    if (!hasBlankPage_) {
        return std::nullopt;
    }
    return body_;
}

bool RichTextBrowser::setBodyInnerHtml(const QString& html) {
    if (other_) {
        return other_->setBodyInnerHtml(html);
    }
    if (!hasBlankPage_) {
        return false;
    }
    body_ = html;
    render();
    return true;
}

bool RichTextBrowser::createStyleSheet(const QString& name, const QString& css) {
    if (other_) {
        return other_->createStyleSheet(name, css);
    }
    if (!hasBlankPage_) {
        return false;
    }
    styleSheets_.push_back(css);
    render();
    return true;
}

// The own page has no named elements: only the body and the style sheets are written.
bool RichTextBrowser::setInnerTextByName(const QString& name, const QString& text) {
    return other_ && other_->setInnerTextByName(name, text);
}

std::optional<QString> RichTextBrowser::innerTextById(const QString& id) {
    return other_ ? other_->innerTextById(id) : std::nullopt;
}

bool RichTextBrowser::clickById(const QString& id) {
    return other_ && other_->clickById(id);
}

QTextBrowser* RichTextBrowser::view() const {
    renderPending();
    return view_;
}

void RichTextBrowser::render() {
    renderPending_ = true;
    if (QWidget* const window = view_->window(); window != watchedWindow_) {
        if (watchedWindow_) {
            watchedWindow_->removeEventFilter(this);
        }
        watchedWindow_ = window;
        window->installEventFilter(this);
    }
    view_->viewport()->update();
}

bool RichTextBrowser::eventFilter(QObject* watched, QEvent* event) {
    if (!renderPending_) {
        return false;
    }
    if (watched == watchedWindow_) {
        // Before the window draws its widgets; a held or hidden view waits for its turn.
        if (event->type() == QEvent::UpdateRequest && view_->isVisible() &&
            view_->updatesEnabled()) {
            renderPending();
        }
        return false;
    }
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Paint:
        case QEvent::FocusIn:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::ToolTip:
        case QEvent::InputMethodQuery:
            renderPending();
            break;
        default:
            break;
    }
    return false;
}

void RichTextBrowser::renderPending() const {
    if (!std::exchange(renderPending_, false)) {
        return;
    }
    QString sheets;
    for (const QString& sheet : styleSheets_) {
        sheets += sheet + u'\n';
    }
    // Later sheets win, as in a page, because they come later in the one default sheet. Parsing
    // it again for every body would cost a good part of a lookup.
    if (view_->document()->defaultStyleSheet() != sheets) {
        view_->document()->setDefaultStyleSheet(sheets);
    }
    const QString page = withAnonymousBlocks(body_);
    // A line break a line: an entry has a break after each sense.
    const qsizetype lines = body_.count(QStringLiteral("<br"), Qt::CaseInsensitive) + 1;
    const bool expectTall = lines * QFontMetrics(view_->document()->defaultFont()).lineSpacing() >
                            view_->viewport()->height();
    static_cast<PageView*>(view_)->showPage(page, expectTall);
}

void RichTextBrowser::warmUp() const {
    QTextDocument sample;
    sample.setDefaultFont(view_->document()->defaultFont());
    sample.setHtml(kWarmUpSample);
    sample.setTextWidth(view_->viewport()->width());
    QImage canvas(sample.size().toSize().expandedTo({1, 1}), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    sample.drawContents(&painter);
}

}  // namespace mirulex::host
