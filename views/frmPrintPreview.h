#pragma once
// "Vista Preliminar": the pages of a grid, to look at, print or save as PDF.

#include <QPointer>
#include <QPrinter>
#include <QWidget>

class QLabel;
class QPrintPreviewWidget;
class QPushButton;
class Rejilla;

class frmPrintPreview : public QWidget {
    Q_OBJECT
public:
    // principal: the window hidden while the preview is open, shown again when it closes.
    frmPrintPreview(Rejilla *grid, QWidget *principal = nullptr);
    ~frmPrintPreview() override;

    // Has the grid paginate into the preview (the hourglass pointer meanwhile).
    void genera();
    // Writes the pages the preview shows into a PDF file.
    bool exporta_pdf(const QString &fichero);
    QString estado() const;

    QPrintPreviewWidget *vista;
    QPushButton *cmdConfigurar, *cmdImprimir, *cmdPdf, *cmdUna, *cmdDos, *cmdCerrar;
    QLabel *lblEstado;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void actualiza_estado();

    QPointer<Rejilla> grid_;
    QPointer<QWidget> principal_;
    QPrinter impresora_;
    bool solo_seleccionadas_ = false;
};
