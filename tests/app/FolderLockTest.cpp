/*
 * Tests the folder lock's retry-or-quit loop. FolderLock::acquire is given a callback that sees
 * each refusal and returns true to try again or false to give up. ownerDialog builds the message
 * box shown for a refusal. A live InstanceLock on a temporary folder acts as the running owner,
 * and releasing it inside the callback lets the next attempt succeed.
 */
#include "shell/FolderLock.hpp"
#include "TestSupport.hpp"

#include <QAbstractButton>
#include <QPushButton>
#include <QtTest>

using namespace korvane;
using namespace Qt::StringLiterals;

class FolderLockTest : public QObject {
    Q_OBJECT

private slots:
    void theDialogNamesTheOwnerAndOffersRetryThenQuit() {
        const auto box =
            FolderLock::ownerDialog(AlreadyRunningError(4242, std::string("korvane watch")));
        QCOMPARE(box->text(), u"korvane watch is already running (pid 4242)."_s);
        QStringList buttons;
        for (QAbstractButton* button : box->buttons()) {
            buttons << button->text();
        }
        QCOMPARE(buttons.size(), 2);
        QVERIFY(buttons.contains(u"Retry"_s) && buttons.contains(u"Quit"_s));
        QCOMPARE(box->defaultButton()->text(), u"Retry"_s);
    }

    void retryTakesTheFolderOnceItsOwnerHasEnded() {
        test::TempDir folder;
        auto owner = std::make_unique<InstanceLock>(folder.path(), "korvane watch");
        QStringList asked;
        // The first two attempts are refused. Releasing the owner during the second refusal lets
        // the third attempt take the lock, so the callback runs exactly twice.
        const auto lock =
            FolderLock::acquire(folder.path(), [&](const AlreadyRunningError& refusal) {
                asked << QString::fromUtf8(refusal.what());
                if (asked.size() == 2) {
                    owner.reset();
                }
                return true;
            });
        QVERIFY(lock != nullptr);
        QCOMPARE(asked.size(), 2);
        QVERIFY(asked.at(0).startsWith(u"korvane watch is already running (pid "_s));
    }

    void quitGivesUpWithoutTheFolder() {
        test::TempDir folder;
        const InstanceLock owner(folder.path(), "korvane watch");
        int asked = 0;
        // Returning false on the first refusal ends acquire with no lock and no second attempt.
        const auto lock = FolderLock::acquire(folder.path(), [&](const AlreadyRunningError&) {
            ++asked;
            return false;
        });
        QVERIFY(lock == nullptr);
        QCOMPARE(asked, 1);
    }
};

QTEST_MAIN(FolderLockTest)
#include "FolderLockTest.moc"
