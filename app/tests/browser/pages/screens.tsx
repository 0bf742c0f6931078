// The chat screen with the data a test hands `window.showChat`, for layout tests with the real stylesheet.
import { createRoot } from 'react-dom/client';
import { ChatScreen } from '../../../src/chat/ChatScreen';
import { DesktopMedia } from '../../../src/media/DesktopMedia';
import type { Theme } from '../../../src/types';

export interface ChatFixture {
  readonly title: string;
  readonly subtitle?: string;
  readonly texts?: readonly string[];
  readonly participants?: readonly string[];
  readonly carriedThemes?: readonly Theme[];
}

const root = createRoot(document.getElementById('app')!);

function showChat({ title, subtitle, texts = ['hola'], participants = ['Ana', 'Luis'], carriedThemes = [] }: ChatFixture) {
  const messages = texts.map((text, index) => ({
    id: index,
    ts: `2024-03-05T10:${String(index).padStart(2, '0')}:00`,
    sender: index % 2 === 0 ? 'Ana' : 'Luis',
    kind: 'text',
    text,
  }));
  root.render(
    <ChatScreen
      key={Math.random()}
      messages={messages}
      media={new DesktopMedia('0123456789abcdef', [])}
      meSender="Ana"
      baseConfig={{ title }}
      settings={subtitle === undefined ? {} : { subtitle }}
      onSettings={() => {}}
      locale="es"
      skin="classic"
      paletteId="claro"
      carriedThemes={carriedThemes}
      participants={participants}
      onBack={() => {}}
    />,
  );
}

(window as unknown as { showChat: typeof showChat }).showChat = showChat;
