import type { Locale } from '../types';

const choices: readonly { code: Locale; name: string }[] = [
  { code: 'es', name: 'Español' },
  { code: 'en', name: 'English' },
];

export function LocaleSwitch({ locale, onChange }: { locale: Locale; onChange: (locale: Locale) => void }) {
  return (
    <div className="locale-switch">
      {choices.map(({ code, name }) => (
        <button
          key={code}
          type="button"
          className={code === locale ? 'active' : undefined}
          aria-pressed={code === locale}
          onClick={() => onChange(code)}
        >
          {name}
        </button>
      ))}
    </div>
  );
}
