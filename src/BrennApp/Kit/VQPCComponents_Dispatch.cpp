// Drawing by name: a table from each drawing's full name to a call that checks and
// converts the loosely typed arguments before it runs the same drawing as a direct call.
#include "VQPCComponents.h"

#include <QHash>
#include <QPainter>

#include <functional>

namespace {

using Arguments = QVariantList;
using Entry = std::function<bool(QPainter&, const Arguments&)>;
using RB = VQPCComponents::ResizingBehavior;

// An integer QRect is accepted as well, since the toRectF() call in each wrapper converts either
// kind.
bool isRect(const QVariant& v)
{
    return v.typeId() == QMetaType::QRectF || v.typeId() == QMetaType::QRect;
}

// The stored type must match exactly, so a colour name held as a QString is refused and not
// converted.
bool isColor(const QVariant& v)
{
    return v.typeId() == QMetaType::QColor;
}

// Testing the type and not whether it converts keeps an integer 1 from passing as a flag.
bool isBool(const QVariant& v)
{
    return v.typeId() == QMetaType::Bool;
}

bool isText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString;
}

std::optional<RB> behaviourOf(const QVariant& v)
{
    bool ok = false;
    const qint64 raw = v.toLongLong(&ok);
    // toLongLong() also converts flags and numeric texts such as "2", so ok alone would let them
    // through; their types are ruled out here.
    if (!ok || isBool(v) || isText(v))
        return std::nullopt;
    // An integer outside 0 to 3 comes back empty, just like a value of the wrong kind, so the
    // wrappers need a single test for both.
    return VQPCComponents::resizingBehavior(raw);
}

/// Toolbar drawing without a tint: frame, bgNormal, bgHighlighted, titleColor, highlighted, text.
template<typename F>
Entry toolbar(F draw)
{
    // The lambda captures draw by value because it is stored in the table and outlives this call.
    return [draw](QPainter& p, const Arguments& a) {
        // The size test comes first so that the chain stops before it indexes a list that is too
        // short. All checks are finished before anything is painted.
        if (a.size() != 6 || !isRect(a[0]) || !isColor(a[1]) || !isColor(a[2]) || !isColor(a[3]) ||
            !isBool(a[4]) || !isText(a[5]))
            return false;
        draw(p, a[0].toRectF(), a[1].value<QColor>(), a[2].value<QColor>(), a[3].value<QColor>(),
             a[4].toBool(), a[5].toString());
        return true;
    };
}

/// Toolbar drawing with a tint: frame, bgNormal, bgHighlighted, tint, titleColor, highlighted,
/// text.
template<typename F>
Entry tintedToolbar(F draw)
{
    return [draw](QPainter& p, const Arguments& a) {
        // The tint is at index 3 and the title colour at index 4. Both are colours, so swapping
        // them passes these checks and shows up only in the picture. A six-argument list meant for
        // an untinted drawing fails on its size.
        if (a.size() != 7 || !isRect(a[0]) || !isColor(a[1]) || !isColor(a[2]) || !isColor(a[3]) ||
            !isColor(a[4]) || !isBool(a[5]) || !isText(a[6]))
            return false;
        draw(p, a[0].toRectF(), a[1].value<QColor>(), a[2].value<QColor>(), a[3].value<QColor>(),
             a[4].value<QColor>(), a[5].toBool(), a[6].toString());
        return true;
    };
}

/// Design-rectangle button: frame, resizing, text.
template<typename F>
Entry designButton(F draw)
{
    return [draw](QPainter& p, const Arguments& a) {
        if (a.size() != 3 || !isRect(a[0]) || !isText(a[2]))
            return false;
        // The behaviour needs a range check besides its kind: a raw value of 4 is an integer but
        // names no behaviour, so the call is refused.
        const std::optional<RB> resizing = behaviourOf(a[1]);
        if (!resizing)
            return false;
        draw(p, a[0].toRectF(), *resizing, a[2].toString());
        return true;
    };
}

/// Row icon with a tint: frame, tint.
template<typename F>
Entry tintedRowIcon(F draw)
{
    return [draw](QPainter& p, const Arguments& a) {
        if (a.size() != 2 || !isRect(a[0]) || !isColor(a[1]))
            return false;
        draw(p, a[0].toRectF(), a[1].value<QColor>());
        return true;
    };
}

/// Row marker: frame only.
template<typename F>
Entry rowMarker(F draw)
{
    return [draw](QPainter& p, const Arguments& a) {
        // A surplus argument is refused too, so passing a tint to a marker returns false instead
        // of being ignored.
        if (a.size() != 1 || !isRect(a[0]))
            return false;
        draw(p, a[0].toRectF());
        return true;
    };
}

// Keeps the names in a list beside the hash because QHash iterates in no useful order, while the
// list preserves the order of the add() calls.
struct Table
{
    QStringList names;
    QHash<QString, Entry> entries;

    void add(const char* name, Entry entry)
    {
        // The name is appended first so that last() can serve as the key, letting the list and the
        // hash share one string. Each name must be added once: a repeat would be listed twice,
        // while its entry replaced the earlier one.
        names << QString::fromLatin1(name);
        entries.insert(names.last(), std::move(entry));
    }
};

const Table& table()
{
    // The lambda runs on the first call, and C++ guarantees that this happens once even when
    // several threads arrive together. The table is constant afterwards, so references and
    // iterators into it stay valid.
    static const Table instance = [] {
        using K = VQPCComponents;
        Table t;
        // The key is the whole text, every colon included. The wrapper has to suit the drawing's
        // parameters, since it calls draw with a fixed argument list: pairing toolbar() with a
        // tinted drawing would not compile.
        t.add("drawAddFilesWithFrame:bgNormal:bgHighlighted:titleColor:highlighted:addText:",
              toolbar(&K::drawAddFilesWithFrame));
        t.add("drawDeleteFilesWithFrame:bgNormal:bgHighlighted:titleColor:highlighted:"
              "deleteText:",
              toolbar(&K::drawDeleteFilesWithFrame));
        t.add("drawMoreToolsWithFrame:bgNormal:bgHighlighted:tintColor:titleColor:highlighted:"
              "moreToolText:",
              tintedToolbar(&K::drawMoreToolsWithFrame));
        t.add("drawFeedbackWithFrame:bgNormal:bgHighlighted:tintColor:titleColor:highlighted:"
              "feedbackText:",
              tintedToolbar(&K::drawFeedbackWithFrame));
        t.add("drawPasswordWithFrame:bgNormal:bgHighlighted:tintColor:titleColor:highlighted:"
              "passwordText:",
              tintedToolbar(&K::drawPasswordWithFrame));
        t.add("drawSettingsWithFrame:bgNormal:bgHighlighted:tintColor:titleColor:highlighted:"
              "settingsText:",
              tintedToolbar(&K::drawSettingsWithFrame));
        t.add("drawTipsWithFrame:bgNormal:bgHighlighted:tintColor:titleColor:highlighted:"
              "tipsText:",
              tintedToolbar(&K::drawTipsWithFrame));
        t.add("drawExtractAllWithFrame:bgNormal:bgHighlighted:titleColor:highlighted:"
              "extractAllText:",
              toolbar(&K::drawExtractAllWithFrame));
        t.add("drawExtractSelectedWithFrame:bgNormal:bgHighlighted:titleColor:highlighted:"
              "extractSelectedText:",
              toolbar(&K::drawExtractSelectedWithFrame));
        t.add("drawCompressButtonWithFrame:resizing:compressText:",
              designButton(&K::drawCompressButtonWithFrame));
        t.add("drawExtractButtonWithFrame:resizing:extractText:",
              designButton(&K::drawExtractButtonWithFrame));
        t.add("drawSecureExtractButtonWithFrame:resizing:securityExtractText:",
              designButton(&K::drawSecureExtractButtonWithFrame));
        t.add("drawCancelSecureExtractButtonWithFrame:resizing:cancelSecureExtractText:",
              designButton(&K::drawCancelSecureExtractButtonWithFrame));
        // This argument list mixes a behaviour with a colour and a flag, which none of the
        // wrappers covers, so its checks are written out here. The behaviour at index 1 is left
        // out of the first test and judged by behaviourOf() after it.
        t.add("drawDropAcceptViewWithFrame:resizing:titleColor:highlighted:dropInstructionText:",
              [](QPainter& p, const Arguments& a) {
                  if (a.size() != 5 || !isRect(a[0]) || !isColor(a[2]) || !isBool(a[3]) ||
                      !isText(a[4]))
                      return false;
                  const std::optional<RB> resizing = behaviourOf(a[1]);
                  if (!resizing)
                      return false;
                  K::drawDropAcceptViewWithFrame(p, a[0].toRectF(), *resizing, a[2].value<QColor>(),
                                                 a[3].toBool(), a[4].toString());
                  return true;
              });
        t.add("drawPreviewArchiveActionWithFrame:actionButtonTint:",
              tintedRowIcon(&K::drawPreviewArchiveActionWithFrame));
        t.add("drawRealCompressedFileActionWithFrame:actionButtonTint:",
              tintedRowIcon(&K::drawRealCompressedFileActionWithFrame));
        t.add("drawReavalExtractedActionWithFrame:actionButtonTint:",
              tintedRowIcon(&K::drawReavalExtractedActionWithFrame));
        t.add("drawErrorFileActionWithFrame:", rowMarker(&K::drawErrorFileActionWithFrame));
        t.add("drawPendingOperationActionWithFrame:",
              rowMarker(&K::drawPendingOperationActionWithFrame));
        return t;
    }();
    return instance;
}

} // namespace

bool VQPCComponents::perform(const QString& name, QPainter& painter, const QVariantList& arguments)
{
    // One constFind gives both the test for a known name and the entry itself, without copying the
    // stored function or adding a key as operator[] on a mutable hash would.
    const auto it = table().entries.constFind(name);
    if (it == table().entries.constEnd())
        return false;
    // The wrapper's own verdict is passed on, so a caller gets the same false for refused
    // arguments as for an unknown name.
    return (*it)(painter, arguments);
}

QStringList VQPCComponents::drawingNames()
{
    // The list is returned by value with its data shared until written to, so a caller that
    // changes its copy leaves the table's order intact.
    return table().names;
}
