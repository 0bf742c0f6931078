// A long chat on the chat screen, for the scroll tests in a real browser.
import { createRoot } from 'react-dom/client';
import { ChatScreen } from '../../../src/chat/ChatScreen';
import { DesktopMedia } from '../../../src/media/DesktopMedia';

const messages = Array.from({ length: 600 }, (_, index) => ({
  id: index,
  ts: `2024-03-${String(1 + Math.floor(index / 40)).padStart(2, '0')}T10:${String(index % 60).padStart(2, '0')}:00`,
  sender: index % 3 === 0 ? 'Ana' : 'Luis',
  kind: 'text',
  text: `mensaje ${index}`,
}));

createRoot(document.getElementById('app')!).render(
  <ChatScreen
    messages={messages}
    media={new DesktopMedia('0123456789abcdef', [])}
    meSender="Ana"
    baseConfig={{ title: 'Luis' }}
    settings={{}}
    onSettings={() => {}}
    locale="es"
    skin="classic"
    paletteId="claro"
    carriedThemes={[]}
    participants={['Ana', 'Luis']}
    onBack={() => {}}
  />,
);
