# Qt, for the editors and the desktop back end.

find_package(Qt6 REQUIRED COMPONENTS Widgets)

# Qt's headers take several seconds a file, so the ones that most files need are compiled once.
add_library(kx_qt_headers OBJECT ${PROJECT_BINARY_DIR}/empty.cpp)
target_link_libraries(kx_qt_headers PUBLIC Qt6::Widgets)
target_precompile_headers(kx_qt_headers PRIVATE
    <algorithm> <array> <charconv> <functional> <map> <memory> <optional> <span> <string> <string_view> <variant>
    <vector> <QAction> <QApplication> <QBoxLayout> <QCheckBox> <QClipboard> <QComboBox> <QDialog> <QDialogButtonBox>
    <QFileDialog> <QFormLayout> <QGroupBox> <QKeyEvent> <QLabel> <QLineEdit> <QListWidget> <QMainWindow> <QMenu>
    <QMenuBar> <QMessageBox> <QMimeData> <QPainter> <QPlainTextEdit> <QPointer> <QPushButton> <QRadioButton> <QScreen>
    <QScrollBar> <QSpinBox> <QStatusBar> <QStyle> <QTimer> <QToolBar>)

# kx_use_qt(target): links a library or back end with Qt Widgets and gives it the compiled headers.
function(kx_use_qt target)
    target_link_libraries(${target} PUBLIC Qt6::Widgets)
    set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM kx_qt_headers)
    add_dependencies(${target} kx_qt_headers)
endfunction()
