// The outline of a listed archive: the rows of real listings, the type filter and the
// search over a fixture with names of every kind, the cells, the type of an entry, the
// states of the filter popover and the progress sheet's texts.
#include "PreviewTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Preview/ArchiveEntryFilterModel.h"
#include "BrennApp/Preview/ArchiveEntryModel.h"
#include "BrennApp/Preview/FileFilterOptions.h"
#include "BrennApp/Preview/FilterViewController.h"
#include "BrennApp/Preview/UnarchiveProgressViewController.h"

#include "support/VQTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace PreviewTest;
using O = FileFilterOptions;

// Lets the enum travel through QVariant as a column of test data, which category() needs for its
// expected value.
Q_DECLARE_METATYPE(FileFilterOptions)

namespace {

// The states with exactly these types checked (the all row as the popover leaves it).
FilterStateList statesWith(QList<O> checked)
{
    // Starting from the defaults keeps the rows and their order those of the real filter; only the
    // check states are replaced. For {image} the all row becomes disabled, image is checked and
    // the other types are unchecked.
    FilterStateList states = defaultFilterOptions();
    const bool all = checked.contains(O::all);
    for (FilterStateOptions& state : states) {
        if (state.option == O::all)
            state.state = all ? CheckState::checked : CheckState::disabled;
        else
            state.state =
                all || checked.contains(state.option) ? CheckState::checked : CheckState::unchecked;
    }
    return states;
}

// Sorts a copy by plain, case-sensitive string order, so listings can be compared without fixing
// the order in which a model shows its rows.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// The fixture is listed once into m_model, and m_filter sits on top of it for the outline slots.
// They change only the filter, through reload(), which sets the states and the search together, so
// no data row depends on the one before it. The other slots build their own models and widgets.
class ArchiveOutlineTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_fixture;
    // Declared before the models and so destroyed after them; it outlives the items that were
    // listed through it.
    VQLAPreviewWrapperPtr m_wrapper = std::make_shared<VQLAPreviewWrapper>();
    ArchiveEntryModel m_model;
    // Holds a pointer to m_model, so it has to stay declared after it: members are destroyed in
    // reverse order.
    ArchiveEntryFilterModel m_filter;

private slots:
    void initTestCase();
    void topLevelRowsOfListings_data();
    void topLevelRowsOfListings();
    void outline_data();
    void outline();
    void aFolderWhoseChildrenAreAllFilteredOutCanStillBeOpened();
    void aPatternThatBacktracksWithoutEndMatchesNothing();
    void cells();
    void category_data();
    void category();
    void filterPopoverStates_data();
    void filterPopoverStates();
    void progressText_data();
    void progressText();
    void progressSheetCancel();
};

// Runs before the other slots. If a check fails here, Qt Test skips them all, so none of them has
// to ask whether the fixture was listed.
void ArchiveOutlineTest::initTestCase()
{
    m_fixture = m_dir.filePath("fixture.zip");
    // Folders a and a/b are only implied by the paths; music is listed.
    QVERIFY(makeZip(m_fixture,
                    {
                        {"top.txt", "t"},
                        {"photo.JPG", "p"},
                        {"a/b/deep.JPG", "d"},
                        {"a/b/clip.ogg", "o"},
                        {"a/b/notes.txt", "n"},
                        {"a/song.mp3", "s"},
                        {"a/report.pdf", "r"},
                        {"a/Readme.TXT", "R"},
                        {"a/😀 smile.txt", "e"},
                        {"a/noext", "x"},
                        {"a/.jpg", "h"},
                        {"a/pack.tar", "k"},
                        {"music", "", true},
                        {"music/one.mp3", "1"},
                    }));
    const Listed listed = list(m_wrapper, m_fixture);
    QVERIFY(listed.ok);
    m_model.setRootItems(listed.roots);
    m_filter.setEntryModel(&m_model);
}

void ArchiveOutlineTest::topLevelRowsOfListings_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<QStringList>("rows");
    // The archive has no entry for x or x/y, yet x gets one top-level row, made from the two paths
    // that begin with it.
    QTest::newRow("zip with implied folders")
        << "zip" << QList<Entry>{{"x/y/z.txt", "z"}, {"x/w.txt", "w"}, {"root.txt", "r"}}
        << QStringList{"root.txt", "x"};
    QTest::newRow("tar.gz") << "tar.gz"
                            << QList<Entry>{{"d", "", true}, {"d/f.txt", "f"}, {"g.bin", "g"}}
                            << QStringList{"d", "g.bin"};
    // An archive without entries is a successful listing with no rows, not an error.
    QTest::newRow("empty zip") << "zip" << QList<Entry>{} << QStringList{};
}

void ArchiveOutlineTest::topLevelRowsOfListings()
{
    QFETCH(QString, kind);
    QFETCH(QList<Entry>, entries);
    QFETCH(QStringList, rows);
    // The data tag goes into the file name so that the two zip rows do not write to the same
    // archive.
    const QString archive =
        m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + "." + kind);
    QVERIFY(kind == "zip" ? makeZip(archive, entries) : makeTar(archive, entries, "gz"));
    const Listed listed = list(std::make_shared<VQLAPreviewWrapper>(), archive);
    QVERIFY(listed.ok);
    ArchiveEntryModel model;
    model.setRootItems(listed.roots);
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown.append(model.index(row, 0).data().toString());
    // Only the shown names are sorted here, so the expected rows in the data must already be
    // written in sorted order.
    QCOMPARE(sorted(shown), rows);
    // Every folder row opens; a file row does not.
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        QCOMPARE(model.hasChildren(index), model.isDirectory(index));
    }
}

void ArchiveOutlineTest::outline_data()
{
    QTest::addColumn<FilterStateList>("states");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("visible");
    // The top level and every folder are always there.
    const QStringList always{"top.txt", "photo.JPG", "a", "a/b", "music"};
    // All 16 rows of the fixture: its 13 files, the listed folder music and the implied folders a
    // and a/b.
    QTest::newRow("everything") << defaultFilterOptions() << ""
                                << always +
            QStringList{"a/b/deep.JPG", "a/b/clip.ogg", "a/b/notes.txt", "a/song.mp3",
                        "a/report.pdf", "a/Readme.TXT", "a/😀 smile.txt", "a/noext",
                        "a/.jpg",       "a/pack.tar",   "music/one.mp3"};
    FilterStateList none = defaultFilterOptions();
    for (FilterStateOptions& state : none)
        state.state = CheckState::unchecked;
    QTest::newRow("nothing checked") << none << "" << always;
    // photo.JPG is there as a top-level row, whatever its type. a/.jpg stays hidden, because a
    // name that is only a dot and a suffix has no extension and counts as others.
    QTest::newRow("only images") << statesWith({O::image}) << ""
                                 << always + QStringList{"a/b/deep.JPG"};
    // clip.ogg is missing on purpose: ogg counts as video, not as audio.
    QTest::newRow("audio and documents")
        << statesWith({O::audio, O::document}) << ""
        << always + QStringList{"a/song.mp3", "a/report.pdf", "music/one.mp3"};
    // The search ignores case, so Readme.TXT is found too. top.txt would be shown even if it did
    // not match.
    QTest::newRow("names ending in .txt")
        << defaultFilterOptions() << "\\.txt$"
        << always + QStringList{"a/b/notes.txt", "a/Readme.TXT", "a/😀 smile.txt"};
    // A lone bracket is not a valid regular expression. It admits no file below the top level,
    // rather than switching the search off.
    QTest::newRow("no pattern at all") << defaultFilterOptions() << "[" << always;
    QTest::newRow("upper-case search")
        << defaultFilterOptions() << "EAD" << always + QStringList{"a/Readme.TXT"};
    // The emoji takes two UTF-16 units, and the anchors hold only if the match covers both. They
    // also show that the pattern runs on the name alone, since the full path starts with "a/".
    QTest::newRow("emoji over the whole name")
        << defaultFilterOptions() << "^😀 smile\\.txt$" << always + QStringList{"a/😀 smile.txt"};
    // Both conditions must hold. pack.tar, noext and .jpg pass as others but do not contain "txt".
    QTest::newRow("type then search")
        << statesWith({O::others}) << "txt"
        << always + QStringList{"a/b/notes.txt", "a/Readme.TXT", "a/😀 smile.txt"};
}

void ArchiveOutlineTest::outline()
{
    QFETCH(FilterStateList, states);
    QFETCH(QString, search);
    QFETCH(QStringList, visible);
    m_filter.reload(states, search);
    QCOMPARE(sorted(visiblePaths(m_filter)), sorted(visible));
}

void ArchiveOutlineTest::aFolderWhoseChildrenAreAllFilteredOutCanStillBeOpened()
{
    // music holds nothing but one.mp3, so the image filter empties it.
    m_filter.reload(statesWith({O::image}), QString());
    QModelIndex music;
    for (int row = 0; row < m_filter.rowCount(); ++row) {
        // Found by name, so the test does not depend on the order in which the filter shows its
        // rows.
        if (m_filter.index(row, 0).data().toString() == "music")
            music = m_filter.index(row, 0);
    }
    QVERIFY(music.isValid());
    QCOMPARE(m_filter.rowCount(music), 0);
    // An item model's default answer follows from its row count and would be no here; the view
    // would then drop the expand arrow.
    QVERIFY(m_filter.hasChildren(music));
}

void ArchiveOutlineTest::aPatternThatBacktracksWithoutEndMatchesNothing()
{
    // The pattern is valid, but one repetition sits inside another. The name tried below begins
    // with 71 characters of the class (60 letters and 11 more), which can be split into groups in
    // 2^70 ways, and none of them leads to ".png".
    m_filter.reload(defaultFilterOptions(), "([a-z_0-9]+)*\\.png$");
    QVERIFY(m_filter.searchIsValid());
    // Backtracking over this name takes far longer than anyone waits; the limit ends it.
    QVERIFY(!m_filter.nameMatches(QString(60, QLatin1Char('a')) + "_0123456789.txt"));
    // The limit must not cost ordinary matches: the same pattern still finds a name that fits it.
    QVERIFY(m_filter.nameMatches("image.png"));
    m_filter.reload(defaultFilterOptions(), QString());
}

void ArchiveOutlineTest::cells()
{
    const QString archive = m_dir.filePath("cells.zip");
    // Builds an item by hand, so that sizes and folder flags can take values that are hard to get
    // from a real archive; cells.zip itself is never written. The size goes into both the record
    // and the item.
    auto item = [&](const QString& name, std::optional<bool> folder, qint64 size) {
        VQLAArchiveFileItemPtr made = VQLAArchiveFileItem::initWithPath(name, nullptr, archive);
        VQEngineEntry record;
        record.path = name;
        record.isDirectory = folder;
        record.size = size;
        made->setFileEntry(record);
        made->setFileSize(size);
        return made;
    };
    ArchiveEntryModel model;
    model.setRootItems({item("minus.bin", false, -1), item("zero.txt", false, 0),
                        item("dir", true, 4096), item("<b>bold<i>", std::nullopt, 2048)});
    auto text = [&](int row, int column) { return model.index(row, column).data().toString(); };
    QCOMPARE(text(0, ArchiveEntryModel::SizeColumn), QString());
    // Zero is a real size and has to be shown, while -1 in the row before and the folder's 4096 in
    // the row after both leave the cell empty.
    QCOMPARE(text(1, ArchiveEntryModel::SizeColumn), ArchiveEntryModel::sizeText(0));
    QVERIFY(!text(1, ArchiveEntryModel::SizeColumn).isEmpty());
    QCOMPARE(text(2, ArchiveEntryModel::SizeColumn), QString());
    QCOMPARE(text(3, ArchiveEntryModel::SizeColumn), ArchiveEntryModel::sizeText(2048));
    // A name is data, whatever it looks like.
    QCOMPARE(text(3, ArchiveEntryModel::NameColumn), QString("<b>bold<i>"));
    QVERIFY(model.hasChildren(model.index(2, 0)));
    // This item's folder flag is unset. It is treated as a file: it cannot be opened, and its size
    // is shown.
    QVERIFY(!model.hasChildren(model.index(3, 0)));
    // A null string would mean that the model has no data for the cell; an empty text would pass.
    for (int row = 0; row < 4; ++row)
        QVERIFY(!text(row, ArchiveEntryModel::TypeColumn).isNull());
    // The text keys do not follow the column names: the size column takes its title from the
    // FilePathTableColumn key, and the type column below takes its own from the SizeTableColumn
    // key.
    QCOMPARE(model.headerData(ArchiveEntryModel::SizeColumn, Qt::Horizontal).toString(),
             localized("ArchivePreviewViewController.FilePathTableColumn.Title"));
    QCOMPARE(model.headerData(ArchiveEntryModel::TypeColumn, Qt::Horizontal).toString(),
             localized("ArchivePreviewViewController.SizeTableColumn.Title"));
    // The identifier comes through a role of its own and stays the same in every language, unlike
    // the title.
    QCOMPARE(model
                 .headerData(ArchiveEntryModel::TypeColumn, Qt::Horizontal,
                             ArchiveEntryModel::ColumnIdentifierRole)
                 .toString(),
             QString("TypeCell"));
}

void ArchiveOutlineTest::category_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<FileFilterOptions>("category");
    QTest::newRow("ogg") << "a.ogg" << O::video;
    QTest::newRow("mp4") << "a.mp4" << O::video;
    QTest::newRow("mp3") << "a.mp3" << O::audio;
    // The extension is compared without regard to case.
    QTest::newRow("JPG") << "A.JPG" << O::image;
    QTest::newRow("pdf") << "a.pdf" << O::document;
    QTest::newRow("tar") << "a.tar" << O::others;
    QTest::newRow("no extension") << "README" << O::others;
    // Nothing stands before the dot, so "jpg" is not taken for an extension.
    QTest::newRow("only a dot name") << ".jpg" << O::others;
    QTest::newRow("two extensions") << "a.tar.gz" << O::others;
}

void ArchiveOutlineTest::category()
{
    QFETCH(QString, name);
    QFETCH(FileFilterOptions, category);
    QCOMPARE(fileFilterCategory(name), category);
}

void ArchiveOutlineTest::filterPopoverStates_data()
{
    // Rows: 0 all, 1 document, 2 video, 3 audio, 4 image, 5 others.
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QStringList>("images");
    // The mask that admittedCategories() makes of the checked types. 31 has five bits set, as many
    // as there are type rows, and is the same whether the all row is checked or mixed.
    QTest::addColumn<int>("admitted");
    const QString on = "filter_check_checked";
    const QString off = "filter_check_unchecked";
    // The mixed state of the all row is drawn with the image named for the disabled state.
    const QString mixed = "filter_check_disabled";
    QTest::newRow("first opening") << QList<int>{} << QStringList{on, on, on, on, on, on} << 31;
    QTest::newRow("all unchecks every row")
        << QList<int>{0} << QStringList{off, off, off, off, off, off} << 0;
    QTest::newRow("video off") << QList<int>{2} << QStringList{mixed, on, off, on, on, on}
                               << (31 & ~int(O::video));
    // Switching video off makes the all row mixed. A click on a mixed all row checks everything;
    // it does not clear it.
    QTest::newRow("all while mixed checks every row")
        << QList<int>{2, 0} << QStringList{on, on, on, on, on, on} << 31;
    QTest::newRow("all off, then image on")
        << QList<int>{0, 4} << QStringList{mixed, off, off, off, on, off} << int(O::image);
    // Clicking a type never turns the all row back to checked: after video goes off and on again,
    // every type is admitted and the all row is still mixed.
    QTest::newRow("every type back on leaves all mixed")
        << QList<int>{2, 2} << QStringList{mixed, on, on, on, on, on} << 31;
}

void ArchiveOutlineTest::filterPopoverStates()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QStringList, images);
    QFETCH(int, admitted);

    // Records what the popover reports. It is declared before the popover is made, so it is still
    // there for the calls that come while the popover closes.
    struct Delegate : FilterViewControllerDelegate
    {
        QList<FilterStateList> told;
        int closed = 0;
        void filterOptionsDidChange(const FilterStateList& states) override { told.append(states); }
        void filterDidClose() override { ++closed; }
    } delegate;
    QWidget anchor;
    anchor.show();
    // Allocated without a matching delete: the controller deletes itself after its popover closes,
    // and the guard below watches for that.
    auto* popover = new FilterViewController;
    popover->setDelegate(&delegate);
    popover->showPopover(&anchor);
    QVERIFY(popover->popover()->isVisible());
    QPointer<FilterViewController> guard(popover);
    for (int row : clicks)
        QTest::mouseClick(popover->cellAtRow(row)->checkButton(), Qt::LeftButton);
    // One report for each click; opening the popover must not send one.
    QCOMPARE(delegate.told.size(), clicks.size());
    QStringList shown;
    for (int row = 0; row < popover->numberOfRows(); ++row)
        shown.append(popover->cellAtRow(row)->checkImageName());
    QCOMPARE(shown, images);
    QCOMPARE(popover->cellAtRow(0)->buttonLabel()->text(),
             localized("FilterViewController.FileFilterOptions.all"));
    // Read before closing, because the controller is gone afterwards.
    const FilterStateList states = popover->filterOptionsStates();
    QCOMPARE(admittedCategories(states), admitted);

    // Closing tells the delegate once, and the popover goes; a new one shows the states.
    popover->popover()->close();
    QCOMPARE(delegate.closed, 1);
    QVERIFY(VQTest::waitUntil([&] { return guard.isNull(); }));
    // Never shown, only given the saved states: its rows must have the right images without a
    // popover on the screen.
    FilterViewController again;
    again.setFilterOptionsStates(states);
    for (int row = 0; row < again.numberOfRows(); ++row)
        QCOMPARE(again.cellAtRow(row)->checkImageName(), images.at(row));
}

void ArchiveOutlineTest::progressText_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("bar");
    // The percentage is rounded to a whole number before it is printed with one decimal: 0.004 is
    // 0.4 and becomes "0.0 %", 0.005 is 0.5 and becomes "1.0 %".
    QTest::newRow("0.004") << 0.004 << "0.0 %" << 0;
    QTest::newRow("0.005") << 0.005 << "1.0 %" << 1;
    QTest::newRow("0.42") << 0.42 << "42.0 %" << 42;
    QTest::newRow("1") << 1.0 << "100.0 %" << 100;
    // Values outside 0 to 1 are clamped, so neither the text nor the bar leaves the range 0 to
    // 100.
    QTest::newRow("overshoot") << 1.7 << "100.0 %" << 100;
    QTest::newRow("negative") << -0.3 << "0.0 %" << 0;
    // Every comparison with NaN is false, so it can slip through a plain range check; it has to
    // end as zero.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "0.0 %" << 0;
}

void ArchiveOutlineTest::progressText()
{
    QFETCH(double, fraction);
    QFETCH(QString, ending);
    QFETCH(int, bar);
    const QString prefix =
        localized("UnarchiveProgressViewController.Unarchive.Progress.InProcess");
    UnarchiveProgressViewController sheet;
    // The text before the first update has no decimal, unlike the "0.0 %" that an update to zero
    // writes.
    QCOMPARE(sheet.lblInfo()->text(), prefix + "0 %");
    sheet.updateProgress(fraction);
    QCOMPARE(sheet.lblInfo()->text(), prefix + ending);
    QCOMPARE(sheet.progressBar()->value(), bar);
}

void ArchiveOutlineTest::progressSheetCancel()
{
    QWidget presenter;
    presenter.show();
    // Without a handler the button does nothing, and the sheet never dismisses itself.
    auto* lonely = new UnarchiveProgressViewController(&presenter);
    lonely->presentAsSheet(&presenter);
    QVERIFY(VQTest::waitUntil([&] { return lonely->isVisible(); }));
    // Both ways to cancel are tried, the button and Escape; with no handler set the sheet has to
    // stay.
    QTest::mouseClick(lonely->btnCancel(), Qt::LeftButton);
    QTest::keyClick(lonely, Qt::Key_Escape);
    QVERIFY(lonely->isVisible());

    int cancels = 0;
    auto* queued = new UnarchiveProgressViewController(&presenter);
    queued->setButtonActionHandler([&] { ++cancels; });
    QPointer<UnarchiveProgressViewController> guard(queued);
    // Waits behind the open sheet; dismissed there, it must never show.
    queued->presentAsSheet(&presenter);
    // One presenter shows one sheet at a time, so the second has to wait while the first is open.
    QVERIFY(!queued->isVisible());
    // The order matters: the waiting sheet is dismissed first, since closing the open one is what
    // would let it appear.
    queued->dismiss();
    lonely->dismiss();
    QVERIFY(VQTest::waitUntil([&] { return guard.isNull(); }));
    // dismiss() is not a cancel by the user, so the handler must not have run.
    QCOMPARE(cancels, 0);
}

VQ_QTEST_MAIN(ArchiveOutlineTest)
#include "ArchiveOutlineTest.moc"
