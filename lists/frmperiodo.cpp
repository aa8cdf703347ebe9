#include "lists/frmperiodo.h"

#include "app/controles.h"
#include "app/mensajes.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmPeriodo::frmPeriodo(const QString &titulo, Uso uso, int anyo, const std::optional<fiscal::Periodo> &filtro,
                       QWidget *padre)
    : QDialog(padre), anyo_(anyo), filtro_(filtro) {
    setObjectName("frmPeriodo");
    setWindowTitle(titulo);
    const bool libro = uso == Uso::Libro;

    optano = new QRadioButton(QString("Todo el ejercicio %1").arg(anyo), this);
    optano->setObjectName("optano");
    opttrimestre = new QRadioButton(this);
    opttrimestre->setAccessibleName("Trimestre");
    opttrimestre->setObjectName("opttrimestre");
    cmbtrimestre = new QComboBox(this);
    cmbtrimestre->setObjectName("cmbtrimestre");
    cmbtrimestre->addItems({"1.er trimestre (enero a marzo)", "2.º trimestre (abril a junio)",
                            "3.er trimestre (julio a septiembre)", "4.º trimestre (octubre a diciembre)"});
    optmes = new QRadioButton(this);
    optmes->setAccessibleName("Mes");
    optmes->setObjectName("optmes");
    cmbmes = new QComboBox(this);
    cmbmes->setObjectName("cmbmes");
    const QLocale es(QLocale::Spanish, QLocale::Spain);
    for (int m = 1; m <= 12; ++m) {
        QString n = es.standaloneMonthName(m);
        n[0] = n[0].toUpper();
        cmbmes->addItem(n);
    }
    optfechas = new QRadioButton(this);
    optfechas->setAccessibleName("Entre dos fechas");
    optfechas->setObjectName("optfechas");
    DTdesde = controles::fecha("DTdesde", this);
    DThasta = controles::fecha("DThasta", this);
    DTdesde->setDate(QDate(anyo, 1, 1));
    DThasta->setDate(QDate(anyo, 12, 31));
    optfiltro = new QRadioButton(this);
    optfiltro->setObjectName("optfiltro");
    if (filtro)
        optfiltro->setText(QString("Fechas del filtro de la lista: del %1 al %2")
                               .arg(filtro->desde.toString("dd/MM/yyyy"), filtro->hasta.toString("dd/MM/yyyy")));
    auto *grupo = new QButtonGroup(this);
    for (QRadioButton *o : {optano, opttrimestre, optmes, optfechas, optfiltro})
        grupo->addButton(o);
    optano->setChecked(true);
    // choosing a quarter, a month or a date is choosing that kind of period
    connect(cmbtrimestre, &QComboBox::activated, opttrimestre, [this] { opttrimestre->setChecked(true); });
    connect(cmbmes, &QComboBox::activated, optmes, [this] { optmes->setChecked(true); });
    for (QDateEdit *d : {DTdesde, DThasta})
        connect(d, &QDateEdit::dateChanged, optfechas, [this] { optfechas->setChecked(true); });

    cmbformato = new QComboBox(this);
    cmbformato->setObjectName("cmbformato");
    cmbformato->addItem("Excel (XLSX)");
    cmbformato->addItem("CSV separado por punto y coma");

    auto *marco = new QWidget(this);
    auto *rejilla = new QGridLayout(marco);
    rejilla->setContentsMargins(0, 0, 0, 0);
    rejilla->addWidget(optano, 0, 0, 1, 5);
    rejilla->addWidget(opttrimestre, 1, 0);
    rejilla->addWidget(controles::etiqueta("Trimestre:", cmbtrimestre, this), 1, 1);
    rejilla->addWidget(cmbtrimestre, 1, 2, 1, 3);
    rejilla->addWidget(optmes, 2, 0);
    rejilla->addWidget(controles::etiqueta("Mes:", cmbmes, this), 2, 1);
    rejilla->addWidget(cmbmes, 2, 2, 1, 3);
    rejilla->addWidget(optfechas, 3, 0);
    rejilla->addWidget(controles::etiqueta("Desde:", DTdesde, this), 3, 1);
    rejilla->addWidget(DTdesde, 3, 2);
    rejilla->addWidget(controles::etiqueta("Hasta:", DThasta, this), 3, 3);
    rejilla->addWidget(DThasta, 3, 4);
    rejilla->addWidget(optfiltro, 4, 0, 1, 5);
    rejilla->addWidget(controles::etiqueta("Formato del fichero:", cmbformato, this), 5, 0, 1, 2);
    rejilla->addWidget(cmbformato, 5, 2, 1, 3);
    optfiltro->setVisible(libro && filtro.has_value());

    cmdvista = controles::boton("Vista previa", "cmdvista", this);
    cmdexportar = controles::boton(libro ? "Exportar..." : "Generar fichero...", "cmdexportar", this);
    cmdcancelar = controles::boton("Cancelar", "cmdcancelar", this);
    connect(cmdvista, &QPushButton::clicked, this, [this] { termina(Accion::Vista); });
    connect(cmdexportar, &QPushButton::clicked, this, [this] { termina(Accion::Exportar); });
    connect(cmdcancelar, &QPushButton::clicked, this, &QDialog::reject);
    cmdvista->setDefault(true);

    auto *botones = new QHBoxLayout;
    botones->addStretch();
    for (QPushButton *b : {cmdvista, cmdexportar, cmdcancelar})
        botones->addWidget(b);
    auto *capa = new QVBoxLayout(this);
    capa->addWidget(controles::cabecera("  " + titulo.toUpper(), this));
    capa->addWidget(marco);
    if (!libro) {
        // the Modelo 347 is a yearly statement: its period is the year
        marco->hide();
        auto *nota = new QLabel(QString("Ejercicio %1: clientes y proveedores con operaciones de más de 3.005,06 euros, "
                                        "IVA incluido.")
                                    .arg(anyo),
                                this);
        nota->setWordWrap(true);
        capa->addWidget(nota);
    }
    capa->addLayout(botones);
}

fiscal::Periodo frmPeriodo::periodo() const {
    if (opttrimestre->isChecked())
        return fiscal::Periodo::trimestre(anyo_, cmbtrimestre->currentIndex() + 1);
    if (optmes->isChecked())
        return fiscal::Periodo::mes(anyo_, cmbmes->currentIndex() + 1);
    if (optfechas->isChecked())
        return {DTdesde->date(), DThasta->date()};
    if (optfiltro->isChecked() && filtro_)
        return *filtro_;
    return fiscal::Periodo::ano(anyo_);
}

fiscal::FormatoHoja frmPeriodo::formato() const {
    return cmbformato->currentIndex() == 1 ? fiscal::FormatoHoja::Csv : fiscal::FormatoHoja::Xlsx;
}

void frmPeriodo::termina(Accion a) {
    if (!periodo().valido()) {
        mensajes::avisa("La fecha de inicio no puede ser mayor que la fecha de fin", "Atención", this);
        return;
    }
    accion_ = a;
    accept();
}
