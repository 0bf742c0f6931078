import type { Locale } from '../types';
import { lookupText } from '../i18n/texts';

/** Stands in for the chat screen: the title and the way back. */
export function ChatPlaceholder({ title, locale, onBack }: { title: string; locale: Locale; onBack: () => void }) {
  return (
    <div className="chat">
      <header className="chat-header">
        <button type="button" className="hbtn back" aria-label={lookupText(locale, 'chat.back')} onClick={onBack}>
          ←
        </button>
        <div className="chat-title">
          <div className="name">{title}</div>
        </div>
      </header>
    </div>
  );
}
