// The photo wizard's introduction page (what the service is, the bonus space photo backups earn,
// the start button) and finish page (what was backed up and where, the space earned, and hints
// when the sync filters would keep the photos from being uploaded). The task page between them is
// photobackuptaskpage.h.
#pragma once

#include "ctrl/cmdbutton.h"
#include "ctrl/controls.h"
#include "ctrl/dlgfontscaler.h"
#include "dlg/optiondlg/selectivedlg.h"
#include "dlg/optiondlg/setfilterfiledlg.h"
#include "dlg/photobackup/photobackupmsgs.h"
#include "dlg/photobackup/photobackuppage.h"

// A declaration is enough here, as the class holds just a reference to it.
class CZornahelper;

// Shows the award line and starts the wizard's work. The award strings and the first-backup flag
// it reads are inherited from the page base.
class CPhotoBackupIntroPage : public CPhotoBackupPage<CPhotoBackupIntroPage> {
    using PageBase = CPhotoBackupPage<CPhotoBackupIntroPage>;

public:
    enum { IDD = 529 };
    enum { IDC_DESCRIPTION = 1316 };

    CPhotoBackupIntroPage();
    // The award line as last composed: the standard text until award figures are known.
    const CString& GetAwardBlockText() const { return m_blockAward.m_strText; }

    // Paints the whole page, background included, so nothing has to be erased first.
    void DoPaint(WTL::CDCHandle dc);

    // The page's own handlers come first and the base is chained last. The size and destroy
    // handlers clear bHandled so that the base sees those messages too.
    BEGIN_MSG_MAP(CPhotoBackupIntroPage)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        COMMAND_ID_HANDLER(IDOK, OnStart)
        CHAIN_MSG_MAP(PageBase)
    END_MSG_MAP()

protected:
    // Needs the page's window, as it measures text and invalidates.
    void OnAwardInfo() override;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    LRESULT OnEraseBkgnd(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnStart(WORD, WORD, HWND, BOOL&);
    void Layout(int cx, int cy);
    void CentreBlock(CTextBlock& block, int y, int cx);

    CGdiPlusBitmapResource m_imgPicture;
    CDlgFontScaler m_fontScaler;
    // Attached to the template's IDOK control in OnInitDialog and released in OnDestroy.
    WTL::Blend::CImageButton m_btnStart;
    // The text blocks are painted by the page and are not child windows, so a changed text appears
    // only after an invalidation.
    CTextBlock m_blockTitle;
    CTextBlock m_blockAward;
};

// Gets its content from two sides: the filter list is read when the dialog is created, and the
// totals come by message when a copy has begun.
class CPhotoBackupFinishPage : public CPhotoBackupPage<CPhotoBackupFinishPage> {
    using PageBase = CPhotoBackupPage<CPhotoBackupFinishPage>;

public:
    enum { IDD = 531 };
    enum { IDC_DETAILS = 1364, IDC_CLOSE = 1243, IDC_SELECTIVE = 1250, IDC_FILTER = 1261 };

    // The program's gateway unless given (the filter list is read from it).
    CPhotoBackupFinishPage();
    // The reference is stored, not copied, so the gateway must live as long as the page.
    explicit CPhotoBackupFinishPage(CZornahelper& gateway);

    // These accessors return references into the live blocks, so a text read through them changes
    // with the next message. The two hints are returned as whole blocks, which gives the caller
    // their position as well.
    const CString& GetResultText() const { return m_blockResult.m_strText; }
    const CString& GetAwardNoteText() const { return m_blockAwardNote.m_strText; }
    const CTextBlock& GetFolderHint() const { return m_blockFolderHint; }
    const CTextBlock& GetTypeHint() const { return m_blockTypeHint; }
    const CString& GetHintHeading() const { return m_blockHintHeading.m_strText; }

    void DoPaint(WTL::CDCHandle dc);

    BEGIN_MSG_MAP(CPhotoBackupFinishPage)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_PHOTOBACKUP_RESULT, OnResult)
        COMMAND_ID_HANDLER(IDC_DETAILS, OnDetails)
        COMMAND_ID_HANDLER(IDC_CLOSE, OnCloseButton)
        COMMAND_ID_HANDLER(IDC_SELECTIVE, OnSelective)
        COMMAND_ID_HANDLER(IDC_FILTER, OnFilter)
        CHAIN_MSG_MAP(PageBase)
    END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    // Reads the vector behind lParam during the call and keeps no pointer to it.
    LRESULT OnResult(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnDetails(WORD, WORD, HWND, BOOL&);
    LRESULT OnCloseButton(WORD, WORD, HWND, BOOL&);
    LRESULT OnSelective(WORD, WORD, HWND, BOOL&);
    LRESULT OnFilter(WORD, WORD, HWND, BOOL&);
    void Layout(int cx, int cy);
    // Needs the hint blocks prepared and both hint buttons attached, so it comes last in
    // OnInitDialog.
    void CheckFilters();

    // Not owned by the page.
    CZornahelper& m_gateway;
    CDlgFontScaler m_fontScaler;
    CGdiPlusBitmapResource m_imgDone;
    CGdiPlusBitmapResource m_imgArrow;
    CTextBlock m_blockTitle;
    CTextBlock m_blockResult;
    CTextBlock m_blockAwardNote;
    CTextBlock m_blockHintHeading;
    CTextBlock m_blockFolderHint;
    CTextBlock m_blockTypeHint;
    WTL::Blend::CImageButton m_btnDetails;
    WTL::Blend::CImageButton m_btnFinish;
    // Hidden until CheckFilters shows the one whose hint applies.
    CCmdButton m_btnSelective;
    CCmdButton m_btnFilter;
    // Both dialogs are shown modally, one after a click on its button, and reused on later clicks.
    CSelectiveDlg m_dlgSelective;
    CSetFilterFileDlg m_dlgFilter;
};
