#include "tables/operaciones_tabla.h"
#include "views/rejilla.h"

#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

MenuOperaciones::MenuOperaciones(QWidget *padre) : QFrame(padre) {
    setObjectName("XPSide");
    setFrameShape(QFrame::StyledPanel);
    setStyleSheet("#XPSide { background:#dfe8f5; }");
    auto *capa = new QVBoxLayout(this);
    auto *grupo = new QLabel("Operaciones", this);
    grupo->setStyleSheet("background:#2f5f8f; color:white; font-weight:bold; padding:4px;");
    capa->addWidget(grupo);

    struct Item {
        const char *texto;
        QStyle::StandardPixmap icono;
        const char *ayuda;
    };
    const Item items[] = {
        {"Borrar", QStyle::SP_TrashIcon, "Borra la remesa que tengamos seleccionada y sus líneas correspondientes"},
        {"Refrescar", QStyle::SP_BrowserReload, nullptr},
        {"Cerrar", QStyle::SP_DialogCloseButton, nullptr},
    };
    for (int i = 0; i < 3; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString("item%1").arg(items[i].texto));
        b->setText(items[i].texto);
        b->setIcon(style()->standardIcon(items[i].icono));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (items[i].ayuda)
            b->setToolTip(items[i].ayuda);
        const QString clave = QString("0%1").arg(i);
        connect(b, &QToolButton::clicked, this, [this, clave] { Q_EMIT pulsado(clave); });
        capa->addWidget(b);
        botones_ << b;
    }
    capa->addStretch();
    setFixedWidth(150);
}

QToolButton *MenuOperaciones::boton(int item) const { return botones_.value(item); }

QList<int> filas_a_borrar(const Rejilla *grid) {
    QList<int> filas = grid->filas_seleccionadas();
    if (filas.isEmpty() && grid->fila_actual() > 0)
        filas << grid->fila_actual();
    return filas;
}
