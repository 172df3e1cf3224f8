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
    app/Models/ClipboardText.cpp
    app/Models/ClipboardTextPresentation.cpp
    app/Models/ClipboardItem.cpp
    app/Models/FileExportResult.cpp
    app/Models/SettingsCategory.cpp
    app/Models/LocalizationManager.cpp
    app/Models/MemorySizeFormatter.cpp
    app/Models/MemoryImagePreview.cpp
    app/Models/HistoryNotice.cpp
  RESOURCES
    app/Resources/localization.qrc
  DEPS vanto_core_model vanto_preview_core vanto_preview_media vanto_base OpenSSL::Crypto Qt6::Core Qt6::Gui)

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
    tests/app/Models/ClipboardTextTest.cpp
    tests/app/Models/ClipboardTextPresentationTest.cpp
    tests/app/Models/ClipboardItemTest.cpp
    tests/app/Models/FileExportResultTest.cpp
    tests/app/Models/SettingsCategoryTest.cpp
    tests/app/Models/LocalizationManagerTest.cpp
    tests/app/Models/MemorySizeFormatterTest.cpp
    tests/app/Models/MemoryImagePreviewTest.cpp
    tests/app/Models/HistoryNoticeTest.cpp
  LABELS unit
  DEPS vanto_history_model)

vanto_benchmark(history_model_bench
  SOURCES bench/app/Models/ClipboardTextPresentationBench.cpp
  DEPS vanto_history_model)
