#include "print/paneprint.h"

#include <exception>

#include <QKeyEvent>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScopeGuard>

#include "printtext.h"
#include "controls/shortcuttext.h"
#include "document/backgroundload.h"
#include "textpane/textpane.h"

namespace {

bool runPrintDialog(QPrinter& printer, bool selection, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, selection);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    return dialog.exec() == QDialog::Accepted;
}

}

PanePrint::PanePrint(TextPane& pane) : QObject(&pane), m_pane(pane)
{
    m_dialog = [this](QPrinter& printer, bool selection) { return runPrintDialog(printer, selection, m_pane.window()); };
    // The key is the pane's own, taken before its key handling sees it, as Find's keys are.
    pane.installEventFilter(this);
    pane.addMenuGroup([this](QMenu& menu) { addMenuEntries(menu); });
}

PanePrint::~PanePrint() = default;

void PanePrint::setDocumentName(const QString& name)
{
    m_name = name;
}

void PanePrint::setPrintDialog(PrintDialog dialog)
{
    m_dialog = std::move(dialog);
}

QPrinter& PanePrint::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setDocName(m_name);
    return *m_printer;
}

void PanePrint::addMenuEntries(QMenu& menu)
{
    QAction* print = menu.addAction(withShortcut(tr("&Print ..."), QKeySequence(Qt::CTRL | Qt::Key_P)));
    print->setObjectName(QStringLiteral("print"));
    connect(print, &QAction::triggered, this, &PanePrint::print);
    QAction* preview = menu.addAction(tr("Print Pre&view"));
    preview->setObjectName(QStringLiteral("print-preview"));
    connect(preview, &QAction::triggered, this, &PanePrint::showPreview);
}

bool PanePrint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_pane || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key()))
        != QKeyCombination(Qt::ControlModifier, Qt::Key_P))
        return false;
    print();
    return true;
}

void PanePrint::print()
{
    QPrinter& target = printer();
    // A range of "Selection" is offered anew each time, and only while there is one.
    target.setPrintRange(QPrinter::AllPages);
    if (!m_dialog(target, m_pane.hasSelection()))
        return;
    printOn(target);
}

void PanePrint::showPreview()
{
    QPrintPreviewDialog preview(&printer(), m_pane.window());
    // A failure may not leave the dialog's own slot: it is kept, and thrown once the dialog is gone.
    std::exception_ptr failure;
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, &preview, &failure](QPrinter* shown) {
        // The preview lets go of the pages it shows as the new ones begin: it may not paint
        // them while the print runs under the progress box's loop.
        preview.setUpdatesEnabled(false);
        const auto updates = qScopeGuard([&preview] { preview.setUpdatesEnabled(true); });
        try {
            printOn(*shown);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    preview.exec();
    if (failure)
        std::rethrow_exception(failure);
}

void PanePrint::printOn(QPrinter& printer)
{
    const TextBuffer& buffer = m_pane.buffer();
    const bool selectionOnly = printer.printRange() == QPrinter::Selection && m_pane.hasSelection();
    const PrintedText text {selectionOnly ? m_pane.selectedText() : buffer.snapshot(0, buffer.size()), m_pane.codec(),
                            m_name, paperFont(m_pane.font())};
    runInBackground([&](const std::atomic<bool>& cancelled,
                        const auto& progress) { printText(text, printer, cancelled, progress); },
                    m_pane.window(), tr("Printing ..."));
}
