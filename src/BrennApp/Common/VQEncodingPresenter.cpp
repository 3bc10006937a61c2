#include "VQEncodingPresenter.h"

#include "VQSheetQueue.h"

#include "VQArchiveKit/VQArchiveKit.h"
#include "VQArchiveKit/ui/VQEncodingSheet.h"

#include <QDialog>

void installEncodingPresenter()
{
    VQArchiveKit::setEncodingPresenter([](const VQArchiveKit::EncodingQuestion& question,
                                          std::function<void(int tag)> answer) -> QObject* {
        // With no window on screen (only the tray, say) the sheet still opens on its
        // own: the names would otherwise be read in an encoding nobody chose.
        QWidget* window = VQSheetQueue::windowToAsk(VQEncodingSheet::mainWindow());
        QDialog* sheet = VQEncodingSheet::create(window, question, std::move(answer));
        VQSheetQueue::present(window, sheet);
        return sheet;
    });
}
