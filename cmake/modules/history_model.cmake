# The history model: items, their texts and hashes, file references, colours,
# thumbnails, notices and the lookup of localized texts.
vanto_library(vanto_core_model
  SOURCES
    core/Models/FileReferenceCodec.cpp
  DEPS Qt6::Core)

vanto_library(vanto_history_model
  SOURCES
    app/Models/ClipboardItemType.cpp
    app/Models/ClipboardTextFormats.cpp
    app/Models/ClipboardTextPresentation.cpp
    app/Models/ClipboardItem.cpp
    app/Services/LocalizationManager.cpp
    app/Services/MemorySizeFormatter.cpp
  RESOURCES
    app/Resources/localization.qrc
  DEPS vanto_core_model vanto_core_kit Qt6::Core Qt6::Gui ICU::uc ICU::i18n)

vanto_test(history_model_tests
  SOURCES
    tests/app/Models/ContentHashTest.cpp
  LABELS unit
  DEPS vanto_history_model)
