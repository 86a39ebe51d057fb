# Qt's headers parsed once per build instead of once per source file: three precompiled
# header sets of the same headers, one for static libraries (compiled -fPIC), one for
# executables (-fPIE) and one for tests' own code (-fPIE, unoptimised). GCC refuses a
# precompiled header made with another of these settings, so each target reuses the set
# of its own kind (target_precompile_headers REUSE_FROM); other differences between our
# targets (warnings, our own definitions) do not matter to it. A Qt header that reads a
# definition of its user's (QtTest reads QT_GUI_LIB and kin, and the test's own folder) is
# left out, and -Winvalid-pch names any source that cannot use its set.
# ZELKA_PCH=OFF builds without them.
# A test's own code is compiled without optimisation (the code it checks keeps the build's
# -O2): its sources compile in a third less time than at -O1, and the build is most of a CI
# run's time. Called before zelka_target_defaults, which picks the precompiled set to match.
function(zelka_unoptimised target)
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-O0>)
    set_target_properties(${target} PROPERTIES ZELKA_UNOPTIMISED ON)
endfunction()

option(ZELKA_PCH "Precompile Qt's headers once each for the libraries, the programs and the tests" ON)

set(ZELKA_PCH_HEADERS
    # Core
    <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QByteArray> <QtCore/QList>
    <QtCore/QHash> <QtCore/QMap> <QtCore/QSet> <QtCore/QVariant> <QtCore/QPointer>
    <QtCore/QScopedPointer> <QtCore/QSharedPointer> <QtCore/QTimer> <QtCore/QElapsedTimer>
    <QtCore/QDateTime> <QtCore/QTimeZone> <QtCore/QUrl> <QtCore/QUrlQuery> <QtCore/QDir>
    <QtCore/QFile> <QtCore/QFileInfo> <QtCore/QTemporaryDir> <QtCore/QDebug>
    <QtCore/QLoggingCategory> <QtCore/QJsonObject> <QtCore/QJsonArray> <QtCore/QJsonDocument>
    <QtCore/QRegularExpression> <QtCore/QProcess> <QtCore/QThread> <QtCore/QMutex>
    <QtCore/QCoreApplication> <QtCore/QMetaObject> <QtCore/QMetaEnum>
    # Gui and Quick
    <QtGui/QGuiApplication> <QtGui/QImage> <QtGui/QColor> <QtGui/QScreen> <QtGui/QWindow>
    <QtGui/QMouseEvent>
    <QtQml/QQmlEngine> <QtQml/QQmlComponent> <QtQml/QQmlContext> <QtQml/QJSValue> <QtQml/QJSEngine>
    <QtQml/qqmlprivate.h> <QtQml/QQmlListProperty>
    <QtQuick/QQuickItem> <QtQuick/QQuickWindow> <QtQuick/QSGNode>
    # Network
    <QtNetwork/QNetworkReply> <QtNetwork/QNetworkAccessManager> <QtNetwork/QTcpSocket>
    <QtNetwork/QTcpServer>
)
# The modules whose headers the set holds. The carriers take only their include paths: GCC
# refuses a precompiled header to a source that lacks a definition it was made with, and
# a user of QtCore alone has QtCore's definitions only.
set(ZELKA_PCH_MODULES Gui Qml QmlIntegration QmlModels Quick OpenGL Network)

if(ZELKA_PCH)
    set(zelka_pch_source ${CMAKE_BINARY_DIR}/zelka_pch/main.cpp)
    file(CONFIGURE OUTPUT ${zelka_pch_source} CONTENT "int main() { return 0; }\n")
    add_library(zelka_pch_lib STATIC ${zelka_pch_source})
    add_executable(zelka_pch_exe ${zelka_pch_source})
    add_executable(zelka_pch_test ${zelka_pch_source})
    zelka_unoptimised(zelka_pch_test)
    foreach(carrier zelka_pch_lib zelka_pch_exe zelka_pch_test)
        target_link_libraries(${carrier} PRIVATE Qt6::Core)
        foreach(module ${ZELKA_PCH_MODULES})
            if(TARGET Qt6::${module})
                target_include_directories(${carrier} SYSTEM PRIVATE
                    $<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>)
            endif()
        endforeach()
        # -Wpedantic takes away GNU extensions' feature macros, which Qt's headers read.
        target_compile_options(${carrier} PRIVATE ${ZELKA_WARNINGS})
        target_precompile_headers(${carrier} PRIVATE ${ZELKA_PCH_HEADERS})
        set_target_properties(${carrier} PROPERTIES AUTOMOC OFF
                                  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/zelka_pch
                                  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/zelka_pch)
    endforeach()
endif()

# Gives a target of ours that uses Qt the precompiled set of its kind. Our player library
# (shared, hidden symbols, no Qt) and programs without Qt keep plain compiles.
function(zelka_use_pch target)
    if(NOT ZELKA_PCH)
        return()
    endif()
    get_target_property(type ${target} TYPE)
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT links MATCHES "(^|;)(Qt6::|zelka_)")
        return()
    endif()
    get_target_property(unoptimised ${target} ZELKA_UNOPTIMISED)
    if(type STREQUAL "EXECUTABLE" AND unoptimised)
        target_precompile_headers(${target} REUSE_FROM zelka_pch_test)
    elseif(type STREQUAL "EXECUTABLE")
        target_precompile_headers(${target} REUSE_FROM zelka_pch_exe)
    elseif(type STREQUAL "STATIC_LIBRARY")
        target_precompile_headers(${target} REUSE_FROM zelka_pch_lib)
    else()
        return()
    endif()
    target_compile_options(${target} PRIVATE -Winvalid-pch)
    # The moc collection is empty for most programs and small for the libraries: loading the
    # set (170 MB) costs it more than the set saves, an empty one 3.7 s instead of 0.1 s.
    get_target_property(binary_dir ${target} BINARY_DIR)
    set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
        TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
