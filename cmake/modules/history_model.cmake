# The history model: items, their texts and hashes, file references, colours,
# thumbnails, notices and the lookup of localized texts.
vanto_library(vanto_core_model
  SOURCES
    core/Models/FileReferenceCodec.cpp
    core/Models/FileReferenceAvailability.cpp
    core/Services/ColorDetectionHelper.cpp
  DEPS Qt6::Core Qt6::Gui)

vanto_library(vanto_history_model
  SOURCES
    app/Models/ClipboardItemType.cpp
    app/Models/ClipboardTextFormats.cpp
    app/Models/ClipboardTextPresentation.cpp
    app/Models/ClipboardItem.cpp
    app/Models/FileExportResult.cpp
    app/Models/SettingsCategory.cpp
    app/Services/LocalizationManager.cpp
    app/Services/MemorySizeFormatter.cpp
    app/Services/MemoryImagePreview.cpp
    app/Services/HistoryNotice.cpp
  RESOURCES
    app/Resources/localization.qrc
  DEPS vanto_core_model vanto_core_kit Qt6::Core Qt6::Gui ICU::uc ICU::i18n)

vanto_test(core_model_tests
  SOURCES
    tests/core/Models/FileReferenceCodecTest.cpp
    tests/core/Models/FileReferenceAvailabilityTest.cpp
    tests/core/Services/ColorDetectionHelperTest.cpp
  LABELS unit
  DEPS vanto_core_model)

vanto_test(history_model_tests
  SOURCES
    tests/app/Models/ContentHashTest.cpp
    tests/app/Models/ClipboardTextPresentationTest.cpp
    tests/app/Models/ClipboardItemTest.cpp
    tests/app/Models/FileExportResultTest.cpp
    tests/app/Models/SettingsCategoryTest.cpp
    tests/app/Services/LocalizationManagerTest.cpp
    tests/app/Services/MemorySizeFormatterTest.cpp
    tests/app/Services/MemoryImagePreviewTest.cpp
    tests/app/Services/HistoryNoticeTest.cpp
  LABELS unit
  DEPS vanto_history_model)

vanto_benchmark(history_model_bench
  SOURCES bench/app/Models/ClipboardTextPresentationBench.cpp
  DEPS vanto_history_model)
