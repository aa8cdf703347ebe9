#include "views/operaciones_ver.h"

#include <QString>

// Filled in with the data grid.
namespace ver {
void seleccionar_todo() {}
void invertir_seleccion() {}
void guardar(const QString &) {}
void cargar(QWidget *) {}
void tabla() {}
void tarjetas() {}
void dar_formato(QWidget *) {}
void ordenar(QWidget *) {}
void agrupar(QWidget *) {}
void mostrar_campos(QWidget *) {}
void configurar_pagina(QWidget *) {}
void vista_preliminar(QMainWindow *) {}
} // namespace ver
