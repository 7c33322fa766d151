#include "shell/FolderLock.hpp"

#include <QCoreApplication>
#include <QPushButton>

namespace korvane::FolderLock {

std::unique_ptr<InstanceLock> acquire(const std::filesystem::path& folder,
                                      const TryAgain& tryAgain) {
    for (;;) {
        try {
            return std::make_unique<InstanceLock>(folder);
        } catch (const AlreadyRunningError& refusal) {
            if (!tryAgain(refusal)) {
                return nullptr;
            }
        }
    }
}

std::unique_ptr<QMessageBox> ownerDialog(const AlreadyRunningError& refusal) {
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("KorvaneDock"));
    box->setText(QString::fromUtf8(refusal.what()) + u'.');
    box->setInformativeText(
        QCoreApplication::translate("FolderLock", "KorvaneDock cannot start while it uses the same "
                                                  "data. Stop it, then choose Retry."));
    QPushButton* retry =
        box->addButton(QCoreApplication::translate("FolderLock", "Retry"), QMessageBox::AcceptRole);
    box->addButton(QCoreApplication::translate("FolderLock", "Quit"), QMessageBox::RejectRole);
    box->setDefaultButton(retry);
    return box;
}

} // namespace korvane::FolderLock
