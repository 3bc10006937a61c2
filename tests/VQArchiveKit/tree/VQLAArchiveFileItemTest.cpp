// The entry tree built from registered listings: made-up folders, duplicates, sizes,
// re-registration, whole-component path tests, weak parents, the per-thread roots and
// the pasteboard form of an item.
#include "VQArchiveKit/VQLAArchiveFileItem.h"
#include "VQArchiveKit/VQFileCategoryTree.h"
#include "VQArchiveKit/VQLAArchivePath.h"
#include "VQArchiveKit/ui/VQLAArchiveFileItemPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUuid>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Builds entry trees from small made-up listings and checks their structure, sizes, lifetime and
// text forms, along with the record list, category tree and path functions beneath them. Most
// tests describe a listing as Entry values, register it under an archive path through
// registerListing, and then ask for root items by path; children are reached from those roots.
// Registration must come first, because the items take their children and sizes from the lists
// stored for the archive. It also starts a new list of roots for the calling thread, to which
// rootItemWithPath adds.
struct Entry
{
    QString path;
    std::optional<qint64> size;
    std::optional<qint64> compressedSize;
    bool directory = false;
};

// Fields without a value stay unset, so a test can tell an unknown size from a size of 0. The
// folder flag is set only for folders; a file's record is left without one.
VQEngineEntry record(const Entry& entry)
{
    VQEngineEntry record;
    record.path = entry.path;
    record.fileName = std::make_shared<VQEngineString>(VQEngineString::fromString(entry.path));
    record.size = entry.size;
    record.compressedSize = entry.compressedSize;
    if (entry.directory)
        record.isDirectory = true;
    return record;
}

// Registers the entries under a fresh archive path and returns it.
QString registerListing(const QList<Entry>& entries, QString archive = QString())
{
    // Lists are kept by archive path, so a random path keeps one test's listing away from
    // another's. Passing a path again replaces what was registered under it.
    if (archive.isEmpty())
        archive =
            QStringLiteral("/archives/") + QUuid::createUuid().toString() + QStringLiteral(".zip");
    // The two lists run in parallel: the record at an index belongs to the path at the same index,
    // so both are filled in the same step.
    QStringList paths;
    VQLAEntryRecords records;
    for (const Entry& entry : entries) {
        paths.append(entry.path);
        records.append(record(entry));
    }
    VQLAArchiveFileItem::setupRootFileAttributes(
        {{VQLAArchiveFileItem::TempShortPath, paths},
         {VQLAArchiveFileItem::TempFileEntries, QVariant::fromValue(records)}},
        archive);
    return archive;
}

// No list of children and an empty list both come out as an empty result. A file and an empty
// folder therefore look alike here, and callers check numberOfChildren to tell them apart.
QStringList fullPaths(const std::optional<QList<VQLAArchiveFileItemPtr>>& items)
{
    QStringList paths;
    for (const VQLAArchiveFileItemPtr& item : items.value_or(QList<VQLAArchiveFileItemPtr>()))
        paths.append(item->fullPath());
    return paths;
}

TEST(ArchiveFileItem, MadeUpFolderGivesAFolderRootWithItsChild)
{
    // The record of folder a stands after its content and has no sizes, the way a folder is added
    // when the archive lists just the files inside it.
    const QString archive =
        registerListing({{"a/x.txt", 5}, {"b", 7}, {"a", std::nullopt, std::nullopt, true}});
    const auto a = VQLAArchiveFileItem::rootItemWithPath(QStringLiteral("a"), archive);
    const auto b = VQLAArchiveFileItem::rootItemWithPath(QStringLiteral("b"), archive);
    // The roots are listed in the order in which they were asked for, and rootItem is the latest
    // of them.
    EXPECT_EQ(VQLAArchiveFileItem::getItemArray(), (QList<VQLAArchiveFileItemPtr>{a, b}));
    EXPECT_EQ(VQLAArchiveFileItem::rootItem(), b);

    ASSERT_EQ(a->numberOfChildren(), 1);
    const VQLAArchiveFileItemPtr child = a->childAtIndex(0);
    EXPECT_EQ(child->fullPath(), QStringLiteral("a/x.txt"));
    EXPECT_EQ(child->relativePath(), QStringLiteral("x.txt"));
    EXPECT_EQ(child->parent(), a);
    EXPECT_EQ(child->fileSize(), 5);
    ASSERT_TRUE(child->fileEntry());
    EXPECT_EQ(child->fileEntry()->name(), QStringLiteral("a/x.txt"));
    // -1 marks an item that is not a folder; an empty folder gives 0.
    EXPECT_EQ(child->numberOfChildren(), -1);

    EXPECT_EQ(b->numberOfChildren(), -1);
    EXPECT_EQ(b->fileSize(), 7);
    // A folder starts at 0 here although its child has 5 bytes; the total is not worked out until
    // getItemSize is called.
    EXPECT_EQ(a->fileSize(), 0);
}

TEST(ArchiveFileItem, ChildrenCasesFromTheListing)
{
    struct Case
    {
        const char* what;
        QList<Entry> entries;
        QString folder;
        qsizetype count; // -1: not a folder
        QStringList children;
    };
    // A path that is not in the listing still gives an item, but one that counts as no folder. In
    // the sibling case ab/x begins with the letter a, yet belongs to ab, so a has the single child
    // a/y.
    const QList<Case> cases = {
        {"empty folder record", {{"e", 0, 0, true}}, "e", 0, {}},
        {"file record", {{"f", 3}}, "f", -1, {}},
        {"path not listed", {{"f", 3}}, "missing", -1, {}},
        {"duplicate paths", {{"d", 0, 0, true}, {"d/x", 1}, {"d/x", 2}}, "d", 2, {"d/x", "d/x"}},
        {"sibling with a longer name",
         {{"a", 0, 0, true}, {"ab/x", 1}, {"a/y", 1}},
         "a",
         1,
         {"a/y"}},
        {"list order kept",
         {{"k", 0, 0, true}, {"k/z", 1}, {"k/a", 1}, {"k/m", 1}},
         "k",
         3,
         {"k/z", "k/a", "k/m"}},
    };
    for (const Case& c : cases) {
        // Adds the case's description to a failure message, since all cases fail on the same two
        // lines.
        SCOPED_TRACE(c.what);
        const QString archive = registerListing(c.entries);
        const auto root = VQLAArchiveFileItem::rootItemWithPath(c.folder, archive);
        EXPECT_EQ(root->numberOfChildren(), c.count);
        EXPECT_EQ(fullPaths(root->children()), c.children);
    }
}

TEST(ArchiveFileItem, DuplicatePathsCarryTheFirstRecord)
{
    const QString archive = registerListing({{"d", 0, 0, true}, {"d/x", 1}, {"d/x", 2}});
    const auto root = VQLAArchiveFileItem::rootItemWithPath(QStringLiteral("d"), archive);
    ASSERT_EQ(root->numberOfChildren(), 2);
    // Both children have the path d/x, and a record is found by its path, so both show the first
    // one's size, 1, and neither shows 2.
    EXPECT_EQ(root->childAtIndex(0)->fileSize(), 1);
    EXPECT_EQ(root->childAtIndex(1)->fileSize(), 1);
}

TEST(ArchiveFileItem, SizesAddUpOverWholeComponents)
{
    const QString archive = registerListing({{"a", 0, 0, true},
                                             {"a/s", 0, 0, true},
                                             {"a/s/x", 100, 10},
                                             {"a/s/y", 200, 20},
                                             {"ab", 0, 0, true},
                                             {"ab/z", 5000, 500}});
    const auto a = VQLAArchiveFileItem::rootItemWithPath(QStringLiteral("a"), archive);
    // Fills in the folder's size from the entries below it: 100 + 200 = 300. A plain prefix test
    // would also take in ab/z and give 5300.
    a->getItemSize(archive);
    EXPECT_EQ(a->fileSize(), 300) << "a sibling folder ab is not inside a";
    EXPECT_DOUBLE_EQ(VQLAArchiveFileItem::getCompressedSizeOfSubItems(*a), 30.0);
    const auto x = a->childAtIndex(0)->childAtIndex(0);
    // For a file the sum is its own compressed size, 10, where the folder above gave 10 + 20 = 30.
    EXPECT_DOUBLE_EQ(VQLAArchiveFileItem::getCompressedSizeOfSubItems(*x), 10.0);

    EXPECT_TRUE(a->fileAtPathIsDirectory(QStringLiteral("a")));
    EXPECT_TRUE(a->fileAtPathIsDirectory(QStringLiteral("a/s")));
    EXPECT_FALSE(a->fileAtPathIsDirectory(QStringLiteral("a/s/x")));
    const auto ab = VQLAArchiveFileItem::rootItemWithPath(QStringLiteral("ab"), archive);
    // ab/z begins with the letter a but is not below the folder a; the same item does count for
    // its real root in the next line.
    EXPECT_FALSE(a->checkSubItem(*ab->childAtIndex(0)));
    EXPECT_TRUE(ab->checkSubItem(*ab->childAtIndex(0)));
    EXPECT_TRUE(a->checkSubItem(*x));
    EXPECT_EQ(a->contentsOfDirectoryAtPath(QStringLiteral("a/s")), (QStringList{"a/s/x", "a/s/y"}));
}

TEST(ArchiveFileItem, ListingTheSameArchiveAgainReplacesItsLists)
{
    const QString archive = registerListing({{"r", 0, 0, true}, {"r/old", 1}});
    const auto first = VQLAArchiveFileItem::rootItemWithPath(QStringLiteral("r"), archive);
    registerListing({{"r", 0, 0, true}, {"r/new", 2}, {"r/newer", 3}}, archive);
    // The second registration empties the thread's list of roots. The item held in first lives on
    // through its own pointer.
    EXPECT_EQ(VQLAArchiveFileItem::getItemArray().size(), 0) << "a new list of roots";
    EXPECT_EQ(first->fullPath(), QStringLiteral("r"));
    // The children are asked for here for the first time, after the second listing, so they come
    // from the new lists and r/old is not among them.
    EXPECT_EQ(fullPaths(first->children()), (QStringList{"r/new", "r/newer"}));
    EXPECT_EQ(VQLAArchiveFileItem::archiveInfos().value(archive).paths,
              (QStringList{"r", "r/new", "r/newer"}));
    EXPECT_EQ(VQLAArchiveFileItem::allPaths(), (QStringList{"r", "r/new", "r/newer"}));
}

TEST(ArchiveFileItem, ParentIsWeakSoTreesAreFreed)
{
    const QString archive = registerListing({{"p", 0, 0, true}, {"p/q", 0, 0, true}, {"p/q/f", 1}});
    std::weak_ptr<VQLAArchiveFileItem> weakRoot;
    std::weak_ptr<VQLAArchiveFileItem> weakLeaf;
    VQLAArchiveFileItemPtr keptChild;
    {
        auto root = VQLAArchiveFileItem::rootItemWithPath(QStringLiteral("p"), archive);
        // The list of roots holds a strong pointer too. Taking the list and dropping it leaves the
        // local root as the last owner, without which the expiry below could not be seen.
        VQLAArchiveFileItem::takeItemArray();
        keptChild = root->childAtIndex(0);
        // Just a weak pointer is kept to the leaf, so what keeps it alive is the list of children
        // in its folder.
        weakLeaf = keptChild->childAtIndex(0);
        weakRoot = root;
    }
    EXPECT_TRUE(weakRoot.expired()) << "a child does not keep its parent alive";
    EXPECT_FALSE(weakLeaf.expired()) << "a folder keeps its children";
    EXPECT_EQ(keptChild->parent(), nullptr);
    // The parent can no longer supply its part of the path, but the child still gives its whole
    // one.
    EXPECT_EQ(keptChild->fullPath(), QStringLiteral("p/q"));
    keptChild.reset();
    // Letting go of the folder frees its children with it, as nothing else owned the leaf.
    EXPECT_TRUE(weakLeaf.expired());
}

TEST(ArchiveFileItem, FullPathFollowsChangesAboveIt)
{
    const QString archive = registerListing({{"m", 0, 0, true}, {"m/n", 0, 0, true}, {"m/n/o", 1}});
    const auto root = VQLAArchiveFileItem::rootItemWithPath(QStringLiteral("m"), archive);
    const auto leaf = root->childAtIndex(0)->childAtIndex(0);
    EXPECT_EQ(leaf->fullPath(), QStringLiteral("m/n/o"));
    // Full paths are put together from the items above, not stored in the leaf: with the root
    // renamed, m/n/o becomes renamed/n/o, and changing the leaf's own part then gives renamed/n/p.
    root->setRootPath(QStringLiteral("renamed"));
    EXPECT_EQ(leaf->fullPath(), QStringLiteral("renamed/n/o"));
    leaf->setRelativePath(QStringLiteral("p"));
    EXPECT_EQ(leaf->fullPath(), QStringLiteral("renamed/n/p"));
    // rootPath keeps the path from the listing, whatever the items are renamed to.
    EXPECT_EQ(leaf->rootPath(), QStringLiteral("m/n/o"));
}

TEST(ArchiveFileItem, ConcurrentListingsEachKeepTheirOwnRoots)
{
    // Two threads register and make roots over and over at the same time; each must
    // only ever see its own.
    std::atomic<int> mixed{0};
    // The threads count mismatches in an atomic and leave the assertion to the main thread after
    // both have been joined. Each does 200 rounds of 20 entries so that their registrations
    // overlap.
    auto work = [&mixed](const QString& prefix) {
        for (int round = 0; round < 200; ++round) {
            QList<Entry> entries;
            for (int i = 0; i < 20; ++i)
                entries.append({QStringLiteral("%1%2").arg(prefix).arg(i), 1});
            const QString archive = registerListing(entries);
            for (const Entry& entry : std::as_const(entries))
                VQLAArchiveFileItem::rootItemWithPath(entry.path, archive);
            // Takes this thread's roots. A list shared between threads would show as a size other
            // than 20 or as a name with the other thread's prefix.
            const QList<VQLAArchiveFileItemPtr> roots = VQLAArchiveFileItem::takeItemArray();
            if (roots.size() != entries.size())
                ++mixed;
            for (const VQLAArchiveFileItemPtr& root : roots) {
                if (!root->fullPath().startsWith(prefix) || root->fileSize() != 1)
                    ++mixed;
            }
        }
    };
    std::thread first(work, QStringLiteral("first-"));
    std::thread second(work, QStringLiteral("second-"));
    first.join();
    second.join();
    EXPECT_EQ(mixed, 0);
}

TEST(ArchiveFileItem, PasteboardHoldsTheFullPathAsText)
{
    const QString archive = registerListing({{"c", 0, 0, true}, {"c/d.txt", 1}});
    const auto root = VQLAArchiveFileItem::rootItemWithPath(QStringLiteral("c"), archive);
    const auto child = root->childAtIndex(0);
    EXPECT_EQ(child->writableTypesForPasteboard(), QStringList{"text/plain"});
    EXPECT_EQ(VQLAArchiveFileItem::readableTypesForPasteboard(), QStringList{"text/plain"});
    EXPECT_EQ(child->writingOptionsForType(QStringLiteral("text/plain")), 0);
    // The type does not matter to the result: even an unknown one gives the full path.
    EXPECT_EQ(child->pasteboardPropertyListForType(QStringLiteral("anything")),
              QStringLiteral("c/d.txt"));

    VQLAArchiveFileItemPasteboard::writeObjects({child});
    ASSERT_TRUE(QGuiApplication::clipboard()->mimeData());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("c/d.txt"));
    // Several objects are written as one text with a line for each, in the order given.
    VQLAArchiveFileItemPasteboard::writeObjects({root, child});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("c\nc/d.txt"));
}

TEST(EntryRecords, GiveBackWhatWasAppended)
{
    // Each record stresses a different part of the list: an ordinary file, a folder, a name in a
    // foreign encoding, a link, and one with nothing set. Whatever append takes in, at must give
    // back field by field, including which fields were unset.
    QList<VQEngineEntry> records;
    VQEngineEntry plain;
    plain.path = QStringLiteral("dir/file.txt");
    plain.fileName = std::make_shared<VQEngineString>(VQEngineString::fromString(plain.path));
    plain.size = 12;
    plain.compressedSize = 7;
    plain.isDirectory = false;
    plain.index = 3;
    records.append(plain);

    VQEngineEntry folder;
    folder.path = QStringLiteral("dir");
    // The raw name ends in a slash and the path does not, so neither can be rebuilt as a mere copy
    // of the other.
    folder.fileName = std::make_shared<VQEngineString>(VQEngineString::fromString("dir/"));
    folder.isDirectory = true;
    folder.size = 0;
    records.append(folder);

    VQEngineEntry foreign;
    foreign.path = QStringLiteral("写真.jpg");
    // These bytes are not valid UTF-8. They have to come back unchanged with their encoding number
    // and confidence, because a name passed through text could lose them.
    foreign.fileName =
        std::make_shared<VQEngineString>(QByteArray("\x8e\xca\x90\x5e.jpg"), 1001, 0.9);
    foreign.isResourceFork = true;
    foreign.isEncrypted = true;
    records.append(foreign);

    VQEngineEntry link;
    // The path is not clean and has nothing in common with the raw name. It must come back as
    // written, without being tidied.
    link.path = QStringLiteral("./odd//name");
    link.fileName = std::make_shared<VQEngineString>(VQEngineString::fromString("other"));
    link.isSymlink = true;
    link.linkTarget = QStringLiteral("dir/file.txt");
    records.append(link);

    records.append(VQEngineEntry()); // no keys at all

    VQLAEntryRecords list;
    for (const VQEngineEntry& r : std::as_const(records))
        list.append(r);
    ASSERT_EQ(list.size(), records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        const VQEngineEntry back = list.at(i);
        const VQEngineEntry& given = records.at(i);
        EXPECT_EQ(back.path, given.path);
        EXPECT_EQ(back.size, given.size);
        EXPECT_EQ(back.compressedSize, given.compressedSize);
        EXPECT_EQ(back.isDirectory, given.isDirectory);
        EXPECT_EQ(back.isResourceFork, given.isResourceFork);
        EXPECT_EQ(back.index, given.index);
        EXPECT_EQ(back.isEncrypted, given.isEncrypted);
        EXPECT_EQ(back.isSymlink, given.isSymlink);
        EXPECT_EQ(back.linkTarget, given.linkTarget);
        // Whether there is a name at all is compared first and ends the test on a difference,
        // since the checks below follow both pointers.
        ASSERT_EQ(bool(back.fileName), bool(given.fileName));
        if (given.fileName) {
            EXPECT_EQ(back.fileName->bytes(), given.fileName->bytes());
            EXPECT_EQ(back.fileName->encoding(), given.fileName->encoding());
            EXPECT_EQ(back.fileName->confidence(), given.fileName->confidence());
            EXPECT_EQ(back.fileName->decidedEncoding(), given.fileName->decidedEncoding());
        }
        // sizeAt and isDirectoryAt answer for one field by index and must agree with the full
        // record, also where the size is unset.
        EXPECT_EQ(list.sizeAt(i), given.size);
        EXPECT_EQ(list.isDirectoryAt(i), given.directory());
    }
}

TEST(FileCategoryTree, DumpsInPreOrderAndFindsNodes)
{
    VQFileCategoryTree tree;
    tree.addCategory({"a", "b", "c"});
    tree.addCategory({"a", "d"});
    tree.addCategory({"a", "b"}); // there already
    tree.dumpTree();
    // The root comes first as an empty path, and a folder's whole subtree comes before its next
    // sibling: a/b/c stands before a/d. Adding a/b a second time made no new node.
    EXPECT_EQ(tree.pathArray(), (QStringList{"", "a", "a/b", "a/b/c", "a/d"}));
    tree.dumpTree();
    // dumpTree does not clear the array, so five paths become ten; a caller who wants a single
    // dump must call it once.
    EXPECT_EQ(tree.pathArray().size(), 10) << "a second dump appends again";

    EXPECT_EQ(tree.getCategory({}), tree.root());
    EXPECT_EQ(tree.getCategory({"a", "z"}), nullptr);
    VQItemCategory* d = tree.getCategory({"a", "d"});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->name(), QStringLiteral("d"));
    EXPECT_EQ(d->parent()->name(), QStringLiteral("a"));
    // Adding a child whose name is already there returns the existing node, so pointers to it stay
    // good and siblings keep distinct names.
    EXPECT_EQ(tree.addChildCategory(d->parent(), QStringLiteral("d")), d);
}

TEST(FileCategoryTree, ImpliedPathsAreTheDumpWithoutTheAddedPaths)
{
    // Enough siblings for the name index, entries out of folder order, files named like
    // later folders (one of them only after other folders came up: it keeps its place).
    QStringList paths = {"x", "z/y/x.txt", "b", "z/w", "b/c/d", "q/"};
    // Makes forty folders, f0 to f39, under many, none of them listed yet; many/f3 is then listed
    // itself, after it was already implied by its content.
    for (int i = 0; i < 40; ++i)
        paths.append(QStringLiteral("many/f%1/g").arg(i));
    paths.append(QStringLiteral("many/f3"));
    paths.append(QStringLiteral("x/implied/file"));
    // The same paths go into two trees. One notes which nodes were really listed, the other is
    // dumped and filtered by hand to give the expected result, so the order of the two is compared
    // as well.
    VQFileCategoryTree marked;
    VQFileCategoryTree dumped;
    for (const QString& path : std::as_const(paths)) {
        marked.addPath(path);
        dumped.addCategory(path.split(QLatin1Char('/')));
    }
    dumped.dumpTree();
    QStringList expected;
    for (const QString& path : dumped.pathArray()) {
        if (!path.isEmpty() && !paths.contains(path))
            expected.append(path);
    }
    EXPECT_EQ(marked.impliedPaths(), expected);
    EXPECT_TRUE(marked.impliedPaths().contains(QStringLiteral("z")));
    EXPECT_FALSE(marked.impliedPaths().contains(QStringLiteral("many/f3")));
    // x was added first, so its subtree leads the order. x itself is listed and drops out, which
    // leaves x/implied in front of z.
    EXPECT_EQ(marked.impliedPaths().first(), QStringLiteral("x/implied"));
}

TEST(ArchivePathWords, WholeComponents)
{
    using namespace VQLAArchivePath;
    EXPECT_EQ(parentPath(u"a/b/c"), u"a/b");
    EXPECT_EQ(parentPath(u"a"), u"");
    // A slash at the end does not count as a component: the parent of a/b/ is a, and its last
    // component is b.
    EXPECT_EQ(parentPath(u"a/b/"), u"a");
    EXPECT_EQ(lastComponent(u"a/b/c.txt"), u"c.txt");
    EXPECT_EQ(lastComponent(u"a/b/"), u"b");
    EXPECT_EQ(join(u"", u"x"), QStringLiteral("x"));
    EXPECT_EQ(join(u"a", u"x"), QStringLiteral("a/x"));
    EXPECT_TRUE(isSameOrBelow(u"a/b", u"a"));
    EXPECT_TRUE(isSameOrBelow(u"a", u"a"));
    EXPECT_FALSE(isSameOrBelow(u"ab", u"a"));
    EXPECT_FALSE(isSameOrBelow(u"ab/c", u"a"));
    // The empty path stands for the top of the archive, so everything lies below it.
    EXPECT_TRUE(isSameOrBelow(u"anything", u""));
    // Refused are empty and absolute paths and those with an empty, "." or ".." component, even
    // where ".." comes later: a/../../x climbs out of the folder.
    for (const char* bad : {"", "/etc/x", "..", "../x", "a/../../x", "a/./b", "a//b", "a/"})
        EXPECT_FALSE(isContained(QString::fromUtf8(bad))) << bad;
    // Dots inside a longer name are ordinary characters; a component is refused for being exactly
    // "." or "..", so ..a and a.. pass.
    for (const char* good : {"a", "a/b", "..a", "a../b", ".hidden", "a b/c"})
        EXPECT_TRUE(isContained(QString::fromUtf8(good))) << good;
}

} // namespace
