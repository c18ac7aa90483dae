// The page's header: the brand on the left, the settings switch on the right.
export function PanelHeader({ settingsOpen, onToggleSettings }: { settingsOpen: boolean; onToggleSettings(): void }) {
  return (
    <header className="panel-header">
      <div className="brand">
        <span className="brand-mark" aria-hidden="true">
          ☁
        </span>
        <div>
          <h1>Nookling</h1>
          <p className="tagline">留一点温柔，在彼此的桌面。</p>
        </div>
      </div>
      <button
        type="button"
        id="settings-toggle"
        className="icon-button"
        aria-label="设置"
        aria-expanded={settingsOpen}
        aria-controls="settings"
        onClick={onToggleSettings}
      >
        ⚙
      </button>
    </header>
  );
}
