/*
 * Checks text in two ways: whether the fonts have glyphs for it, and whether a label's ink stays
 * inside the label. initTestCase() sets up the Japanese texts and checks the chosen face before
 * any window is made. For glyphs, texts() collects strings with the fonts they are drawn in and
 * missingGlyphs() lays each one out; for labels, inkOutside() paints the text on a larger canvas
 * and measures it.
 */
#include "layout/JapaneseFont.h"
#include "platform/Platform.h"
#include "tests/desktop/AllWindows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QToolTip>

// Every text of every window drawn with glyphs, not with the empty boxes of
// a face that lacks them, on whichever Japanese face the machine has. The
// test runs once on the machine's fonts and once on a font set without the
// IPA faces (VELMORA_EXPECTED_FACE names the face the programs should
// choose there).
class JapaneseGlyphsTest : public QObject {
    Q_OBJECT

    struct Text {
        // The widget's object name, or its class name when it has none; used only to tell the
        // failures apart.
        QString where;
        QString text;
        QFont font;
    };

    static QList<Text> texts(QWidget *window)
    {
        QList<Text> found;
        auto add = [&found](const QString &where, const QString &text, const QFont &font) {
            QString plain = text;
            // Mnemonic marks are not drawn, so "A(&B)" is checked as "A(B)". Blank texts are
            // dropped below, which also leaves out menu separators without a text.
            plain.remove(u'&');
            if (!plain.trimmed().isEmpty())
                found.append({where, plain, font});
        };
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (!w->isVisibleTo(window))
                continue;
            const QString where = w->objectName().isEmpty()
                                      ? QString::fromLatin1(w->metaObject()->className())
                                      : w->objectName();
            // Rich text is left out because text() would return its markup, not what is drawn.
            if (auto *label = qobject_cast<QLabel *>(w);
                label && label->textFormat() != Qt::RichText)
                add(where, label->text(), label->font());
            if (auto *button = qobject_cast<QAbstractButton *>(w))
                add(where, button->text(), button->font());
            if (auto *box = qobject_cast<QGroupBox *>(w))
                add(where, box->title(), box->font());
            if (auto *edit = qobject_cast<QLineEdit *>(w))
                add(where, edit->text(), edit->font());
            // Tooltips are drawn in QToolTip's font, not in that of the widget they belong to.
            add(where + QStringLiteral(" tooltip"), w->toolTip(), QToolTip::font());
        }
        // Menus stay hidden until opened, so the visibility check above passes over them and they
        // are collected separately.
        for (QMenu *menu : AllWindows::menus(window)) {
            add(QStringLiteral("menu"), menu->title(), menu->font());
            for (QAction *action : menu->actions())
                add(QStringLiteral("menu item"), action->text(), menu->font());
        }
        return found;
    }

    // The characters of |text| that |font|, with the faces it falls back
    // on, has no glyph for.
    static QString missingGlyphs(const QString &text, const QFont &font)
    {
        QTextLayout layout(text, font);
        layout.beginLayout();
        // Glyph runs come from laid-out lines, so without this line the list would be empty and
        // every text would pass. No width is set, so the text is not wrapped.
        layout.createLine();
        layout.endLayout();
        QString missing;
        for (const QGlyphRun &run : layout.glyphRuns()) {
            const QList<quint32> glyphs = run.glyphIndexes();
            // Glyph index 0 is the font's "missing glyph". Each run carries the face really used
            // after fallback, so the message names that face and not the one asked for.
            if (glyphs.contains(0u))
                missing += QStringLiteral("[%1 in %2]").arg(text, run.rawFont().familyName());
        }
        return missing;
    }

    // Where the ink of |label|'s text leaves the label's box, drawn as the
    // label draws it but without the label's clip; empty when it is whole.
    static QString inkOutside(QLabel *label)
    {
        const QRect box = label->contentsRect();
        // A margin wide enough to catch ink that leaves the box on any side. For a 60 by 20 box it
        // is 240 pixels, and the canvas is the label's size plus 480 each way.
        const int spare = 4 * qMax(box.width(), box.height());
        QImage canvas(label->size() + QSize(2 * spare, 2 * spare), QImage::Format_ARGB32);
        canvas.fill(Qt::transparent);
        {
            QPainter painter(&canvas);
            painter.translate(spare, spare);
            painter.setFont(label->font());
            painter.setPen(Qt::black);
            // Alignment and word wrap follow the label, since both decide where the ink falls;
            // TextDontClip lets it run past the box.
            const int flags = int(label->alignment()) | int(Qt::TextDontClip)
                              | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
            painter.drawText(box, flags, label->text());
        }
        const QRect inside = box.translated(spare, spare);
        QRect ink;
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                // Only alpha counts, as the canvas starts transparent. Faint antialiased edges up
                // to 64 are ignored, so a soft fringe over the border is not taken for a cut.
                if (qAlpha(canvas.pixel(x, y)) > 64)
                    ink |= QRect(x, y, 1, 1);
            }
        }
        // A text that leaves no ink, such as one of spaces, counts as whole.
        if (ink.isEmpty() || inside.contains(ink))
            return {};
        // Taking off the margin gives label coordinates again: with a margin of 240, ink starting
        // at canvas row 238 is reported as -2, two pixels above the label's top.
        return QStringLiteral("ink %1,%2 to %3,%4 outside the box 0,0 to %5,%6")
            .arg(ink.left() - spare)
            .arg(ink.top() - spare)
            .arg(ink.right() - spare)
            .arg(ink.bottom() - spare)
            .arg(box.right())
            .arg(box.bottom());
    }

private slots:
    void initTestCase()
    {
        Platform::useJapaneseTexts(*qobject_cast<QApplication *>(QCoreApplication::instance()));
        const QString expected = qEnvironmentVariable("VELMORA_EXPECTED_FACE");
        if (!expected.isEmpty()) {
            // A skip here, in initTestCase(), skips the whole test class, not one function.
            if (!QFontDatabase::hasFamily(expected))
                QSKIP(qPrintable(expected + " is not installed"));
            // A leftover IPA face would mean the run is not on the reduced font set, so it fails
            // before the chosen face is compared.
            for (const QString &family : QFontDatabase::families())
                QVERIFY2(!family.startsWith(u"IPA"), qPrintable(family + " is in the font set"));
            QCOMPARE(JapaneseFont::family(), expected);
        }
        QVERIFY2(!JapaneseFont::family().isEmpty(), "no Japanese face found");
    }

    void everyTextHasGlyphs_data() { AllWindows::addRows(); }
    void everyTextHasGlyphs()
    {
        QFETCH(QString, window);
        AllWindows all;
        const std::unique_ptr<QWidget> w = all.make(window);
        QVERIFY(w);
        const QList<Text> found = texts(w.get());
        // With no texts collected the loop below would find nothing wrong and the test would pass
        // without checking anything.
        QVERIFY(!found.isEmpty());
        QStringList tofu;
        for (const Text &t : found) {
            const QString missing = missingGlyphs(t.text, t.font);
            if (!missing.isEmpty())
                tofu << t.where + u' ' + missing;
        }
        QVERIFY2(tofu.isEmpty(), qPrintable(tofu.join(u"\n")));
    }

    // Every plain label's text drawn whole inside its box: not cut at its
    // foot or its head by a face with taller lines.
    void everyLabelIsWhole_data() { AllWindows::addRows(); }
    void everyLabelIsWhole()
    {
        QFETCH(QString, window);
        AllWindows all;
        const std::unique_ptr<QWidget> w = all.make(window);
        QVERIFY(w);
        // Polishing is otherwise put off until a widget is first shown, and it can change the
        // fonts that are measured here.
        w->ensurePolished();
        QStringList cut;
        for (QLabel *label : w->findChildren<QLabel *>()) {
            // inkOutside() draws text() as plain text, so labels with rich text or a picture
            // cannot be judged by it.
            if (!label->isVisibleTo(w.get()) || label->text().isEmpty()
                || label->textFormat() == Qt::RichText || !label->pixmap().isNull())
                continue;
            const QString outside = inkOutside(label);
            if (!outside.isEmpty())
                cut << QStringLiteral("%1 \"%2\" (%3): %4")
                           .arg(label->objectName(), label->text(), label->font().family(),
                                outside);
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u"\n")));
    }
};

QTEST_MAIN(JapaneseGlyphsTest)
#include "JapaneseGlyphsTest.moc"
